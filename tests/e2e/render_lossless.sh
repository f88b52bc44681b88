#!/usr/bin/env bash
# The render's lossless outputs as a film editor takes them: --render
# DIR/%05d.png, a PNG file a frame in DIR and the sound in DIR.wav, and
# --lossless, FFV1 and the sound's floats in a Matroska film. Two sequences
# of one seed are the same bytes, file by file; the FFV1 film's frames,
# decoded, are the PNGs' RGB byte for byte; the H.264 film's first frame is
# near the first PNG (its colours go through 4:2:0). A sequence refused, or
# failed, or stopped leaves nothing: no folder, no sound, no hidden part.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/midi_file_writer.sh"
e2e_args "$@"
work=$E2E_WORK
out=$work/out
mkdir -p "$out"
unset DISPLAY JACK_DEFAULT_SERVER

# Two chords of three notes, 2 s long in all.
midi_file 0 480 "$work/song.mid" "$(midi_track 0 '90 3c 5a' 0 '40 5a' 0 '43 5a' 960 '80 3c 00' 0 '40 00' 0 '43 00' \
  0 '90 3e 5a' 0 '41 5a' 0 '45 5a' 960 '80 3e 00' 0 '41 00' 0 '45 00' 0 'ff 2f 00')"
small=(--midi-file "$work/song.mid" --size 160x120 --fps 10 --tail 1 --seed 4)

render() {
  local status=$1
  shift
  (cd "$E2E_SOUNDS" && exec timeout 120 "$E2E_PIECE" "$@") >"$work/render.out" 2>"$work/render.err"
  E2E_STATUS=$?
  [ "$E2E_STATUS" -eq "$status" ] || e2e_fail "$*: status $E2E_STATUS, not $status: $(head -c 600 "$work/render.err")"
}
only() {
  local left
  left=$(ls -A "$out" | LC_ALL=C sort | tr '\n' ' ')
  [ "$left" = "$2" ] || e2e_fail "$1: the folder holds '$left', not '$2'"
}
# The RGB of every frame decoded, one checksum a frame.
rgb_frames() { ffmpeg -nostdin -v error -i "$1" -map 0:v -f framemd5 -pix_fmt rgb24 - | grep -v '^#' | awk -F', *' '{ print $NF }'; }

# Two sequences of one seed: 30 frames, numbered from 1, the same bytes.
render 0 --render "$out/a/%05d.png" "${small[@]}"
mkdir "$out/b"  # an empty folder takes the frames as an absent one does
render 0 --render "$out/b/%05d.png" "${small[@]}"
only "two sequences" "a a.wav b b.wav "
[ "$(ls "$out/a" | head -n 1)" = 00001.png ] && [ "$(ls "$out/a" | tail -n 1)" = 00030.png ] &&
  [ "$(ls "$out/a" | wc -l)" -eq 30 ] || e2e_fail "the sequence holds $(ls "$out/a" | tr '\n' ' ')"
facts=$(ffprobe -v error -show_entries stream=codec_name,width,height,pix_fmt -of compact=p=0 "$out/a/00001.png")
[ "$facts" = "codec_name=png|width=160|height=120|pix_fmt=rgb24" ] || e2e_fail "a frame is $facts"
diff -r "$out/a" "$out/b" >/dev/null || e2e_fail "one seed gives two sequences: $(diff -rq "$out/a" "$out/b" | head -n 3)"
cmp "$out/a.wav" "$out/b.wav" || e2e_fail "one seed gives two sounds"
e2e_check "$(soxi -V1 -D "$out/a.wav") == 3" "the sequence's sound lasts $(soxi -V1 -D "$out/a.wav") s, not 3"
e2e_log "pass: two sequences of one seed, 30 PNGs alike byte for byte: $(tail -n 1 "$work/render.err")"

# The FFV1 film of the same render: its frames are the PNGs' RGB.
render 0 --render "$out/film.mkv" --lossless "${small[@]}"
facts=$(ffprobe -v error -show_entries format=format_name:stream=codec_name,pix_fmt -of compact=p=0 "$out/film.mkv")
grep -q '^codec_name=ffv1|pix_fmt=bgr0$' <<<"$facts" && grep -q '^codec_name=pcm_f32le' <<<"$facts" &&
  grep -q 'format_name=matroska' <<<"$facts" || e2e_fail "the lossless film holds $(tr '\n' ' ' <<<"$facts")"
cmp "$out/a.wav" "$out/film.wav" || e2e_fail "the lossless film's sound is another"
rgb_frames "$out/a/%05d.png" >"$work/png.md5"
rgb_frames "$out/film.mkv" >"$work/ffv1.md5"
[ "$(wc -l <"$work/png.md5")" -eq 30 ] || e2e_fail "$(wc -l <"$work/png.md5") PNG frames decoded"
cmp -s "$work/png.md5" "$work/ffv1.md5" || e2e_fail "the FFV1 frames are not the PNGs: $(diff "$work/png.md5" "$work/ffv1.md5" | head -n 4)"
e2e_log "pass: the FFV1 film's 30 frames are the PNGs' RGB byte for byte"

# The H.264 film's first frame, through 4:2:0 and back, near the PNG.
render 0 --render "$out/film.mp4" "${small[@]}"
psnr=$(ffmpeg -nostdin -v info -i "$out/a/00001.png" -i "$out/film.mp4" -frames:v 1 \
  -lavfi '[0:v]format=rgb24[a];[1:v]format=rgb24[b];[a][b]psnr' -f null - 2>&1 | sed -n 's/.*PSNR.* average:\([0-9.inf]*\).*/\1/p')
[ -n "$psnr" ] || e2e_fail "no PSNR between the PNG and the H.264 film"
[ "$psnr" = inf ] || e2e_check "$psnr > 30" "the H.264 film's first frame is far from the PNG: $psnr dB"
e2e_log "pass: the H.264 film's first frame is $psnr dB from the PNG"
rm -rf "${out:?}"/*

# Refused before a frame: one line, status 1, nothing made, what was there kept.
mkdir "$out/full" && touch "$out/full/mine.png" "$out/plain"
while IFS='|' read -r what words name; do
  [ -n "$what" ] || continue
  render 1 --render "$out/$name" "${small[@]}"
  lines=$(grep -v '^MIDI file: ' "$work/render.err")
  [ "$(wc -l <<<"$lines")" -eq 1 ] && grep -qF "$words" <<<"$lines" || e2e_fail "$what: $lines"
  only "$what" "full plain "
  [ "$(ls -A "$out/full")" = mine.png ] || e2e_fail "$what: the full folder holds $(ls -A "$out/full")"
  e2e_log "pass: $what -> 1, $lines"
done <<TABLE
a folder that holds files|cannot write the film $out/full/%05d.png: $out/full holds files already|full/%05d.png
a file as the folder|$out/plain is a file, not a folder|plain/%05d.png
no frame number|must hold one frame number|seq/frame.png
two frame numbers|must hold one frame number|seq/%d-%d.png
TABLE
render 2 --render "$out/film.mp4" --lossless "${small[@]}"
grep -q '^arborvance: --lossless: a lossless film is a Matroska file' "$work/render.err" || e2e_fail "--lossless with .mp4: $(head -n 1 "$work/render.err")"
only "--lossless with .mp4" "full plain "
rm -rf "${out:?}"/*

# An ffmpeg that ends at once: one line, nothing left, for each output.
mkdir -p "$work/bin"
printf '#!/bin/sh\necho "Unknown encoder" >&2\nexit 1\n' >"$work/bin/ffmpeg"
chmod +x "$work/bin/ffmpeg"
for args in "seq/%05d.png" "film.mkv --lossless"; do
  read -r name flag <<<"$args"
  # shellcheck disable=SC2086
  PATH=$work/bin:$PATH render 1 --render "$out/$name" $flag "${small[@]}"
  grep -qE '^arborvance: ffmpeg failed on the (pictures|sound) \(status 1\): Unknown encoder$' "$work/render.err" ||
    e2e_fail "$name with a failing ffmpeg: $(cat "$work/render.err")"
  only "$name with a failing ffmpeg" ""
done
e2e_log "pass: a failing ffmpeg leaves no sequence and no lossless film"

# Stopped in the middle: the frames written so far go with it.
(cd "$E2E_SOUNDS" && exec env --default-signal=INT "$E2E_PIECE" --render "$out/long/%05d.png" \
  --midi-file "$work/song.mid" --size 640x480 --fps 60 --tail 60) >"$work/render.out" 2>"$work/render.err" &
pid=$!
E2E_PIDS+=("$pid")
e2e_wait_until 60 grep -q 'rendering .*frames, ' "$work/render.err" || e2e_fail "the long sequence shows no progress"
e2e_wait_until 60 bash -c "ls '$out'/.long.part*/00010.png" >/dev/null 2>&1 || e2e_fail "no frames in the hidden folder"
kill -INT "$pid"
e2e_wait_exit "$pid" 20
[ "$E2E_STATUS" -eq 130 ] || e2e_fail "SIGINT ended the sequence with status $E2E_STATUS, not 130"
only "a sequence stopped" ""
e2e_log "pass: SIGINT in a sequence -> 130, nothing left"
