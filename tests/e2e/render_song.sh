#!/usr/bin/env bash
# A real song of 60 s (OpenTTD's openmsx set, Debian's openttd-openmsx)
# rendered with no display or sound server: at 1000x750 and at 1920x1080
# each film holds one H.264 stream of that size and rate and one AAC
# stream, both as long as the song and the tail within a frame, and the WAV
# as long, within full scale; the sound the same at both sizes. Twice with
# one seed: the same WAV bytes and the same decoded frames; with another
# seed another forest, again the same twice (these at a small size).
source "$(dirname "$0")/lib.sh"
e2e_args "$@"
work=$E2E_WORK
song=${ARBOR_SONG:-/usr/share/games/openttd/baseset/openmsx/5432gone_redfarn.mid}
[ -f "$song" ] || e2e_fail "no song at $song: install openttd-openmsx (./test does)"
unset DISPLAY JACK_DEFAULT_SERVER
tail_seconds=6
fps=30

# film NAME SIZE SEED: renders the song; the closing line goes to the log.
film() {
  (cd "$E2E_SOUNDS" && exec "$E2E_PIECE" --render "$work/$1.mp4" --midi-file "$song" --channel all \
    --size "$2" --seed "$3" --tail "$tail_seconds") >"$work/$1.out" 2>"$work/$1.err" ||
    e2e_fail "the render $1 failed: $(tail -n 2 "$work/$1.err")"
  e2e_log "$1: $(tail -n 1 "$work/$1.err")"
}
# The decoded pictures' and sound's checksums, frame by frame.
frames() { ffmpeg -nostdin -v error -i "$work/$1.mp4" -f framemd5 - | grep -v '^#'; }

film a 1000x750 1
length=$(sed -n 's/^MIDI file: [0-9]* messages, \([0-9.]*\) s$/\1/p' "$work/a.err")
[ -n "$length" ] || e2e_fail "the render did not tell the file's length"
seconds=$(awk -v l="$length" -v t="$tail_seconds" 'BEGIN { print l + t }')
e2e_check "$length > 55 && $length < 65" "the song lasts $length s, not about 60"
film b 1920x1080 1

# check_film NAME WIDTH HEIGHT: the streams, their lengths, the WAV's.
check_film() {
  local name=$1 width=$2 height=$3 facts v a
  facts=$(ffprobe -v error -show_entries stream=codec_type,codec_name,width,height,r_frame_rate,pix_fmt,duration \
    -of compact=p=0 "$work/$name.mp4") || e2e_fail "ffprobe cannot read $name.mp4"
  e2e_log "$name: $(tr '\n' ' ' <<<"$facts")"
  [ "$(grep -c 'codec_type=video' <<<"$facts")" -eq 1 ] || e2e_fail "$name: not one picture stream"
  [ "$(grep -c 'codec_type=audio' <<<"$facts")" -eq 1 ] || e2e_fail "$name: not one sound stream"
  v=$(grep 'codec_type=video' <<<"$facts")
  a=$(grep 'codec_type=audio' <<<"$facts")
  for want in codec_name=h264 "width=$width" "height=$height" "r_frame_rate=$fps/1" pix_fmt=yuv420p; do
    grep -q "|$want|\|^$want|\||$want\$" <<<"$v" || e2e_fail "$name: the pictures are not $want: $v"
  done
  grep -q 'codec_name=aac' <<<"$a" || e2e_fail "$name: the sound is not AAC: $a"
  for stream in "$v" "$a"; do
    e2e_check "$(sed 's/.*duration=\([0-9.]*\).*/\1/' <<<"$stream") - $seconds < 1 / $fps && \
      $seconds - $(sed 's/.*duration=\([0-9.]*\).*/\1/' <<<"$stream") < 1 / $fps" \
      "$name: a stream does not last $seconds s within a frame: $stream"
  done
  "$E2E_PROBE" "$work/$name.wav" info >"$work/$name.info" || e2e_fail "$name: unreadable WAV"
  e2e_check "$(e2e_value "$work/$name.info" rate) == 44100 && $(e2e_value "$work/$name.info" channels) == 2" \
    "$name: the WAV is not stereo at 44100 Hz"
  # The file's length as the piece tells it, to the millisecond.
  e2e_check "$(e2e_value "$work/$name.info" frames) / 44100 - $seconds < 0.0005 && \
    $seconds - $(e2e_value "$work/$name.info" frames) / 44100 < 0.0005" \
    "$name: the WAV holds $(e2e_value "$work/$name.info" frames) frames, not $seconds s"
  e2e_check_range "$work/$name.wav"
}
check_film a 1000 750
check_film b 1920 1080
cmp -s "$work/a.wav" "$work/b.wav" || e2e_fail "one seed at two sizes gives two sounds"

# Alike twice, whatever the size: the same again at a size that costs a
# small machine less, its sound that of the large films.
small=480x360
film s $small 1
film s2 $small 1
cmp "$work/a.wav" "$work/s.wav" || e2e_fail "the same seed at another size gives another sound"
cmp "$work/s.wav" "$work/s2.wav" || e2e_fail "twice the same render gives two WAV files"
frames s >"$work/s.md5"
frames s2 >"$work/s2.md5"
cmp -s "$work/s.md5" "$work/s2.md5" || e2e_fail "twice the same render gives other frames: $(diff "$work/s.md5" "$work/s2.md5" | head -n 4)"
e2e_log "pass: twice alike, $(grep -c . "$work/s.md5") frames of pictures and sound"

film c $small 2
film c2 $small 2
cmp "$work/c.wav" "$work/c2.wav" || e2e_fail "twice the render of seed 2 gives two WAV files"
frames c >"$work/c.md5"
frames c2 >"$work/c2.md5"
cmp -s "$work/c.md5" "$work/c2.md5" || e2e_fail "twice the render of seed 2 gives other frames"
# Another forest: the pictures differ from the first frame on (the trees'
# places, the clouds) to the last (their shapes).
first() { awk -F, '$1 == 0 { print $NF; exit }' "$1"; }
last() { awk -F, '$1 == 0 { x = $NF } END { print x }' "$1"; }
[ "$(first "$work/s.md5")" != "$(first "$work/c.md5")" ] && [ "$(last "$work/s.md5")" != "$(last "$work/c.md5")" ] ||
  e2e_fail "seeds 1 and 2 give the same pictures"
e2e_log "pass: seed 2 twice alike and unlike seed 1"
