#!/usr/bin/env bash
# What a render and a recording write to: a FIFO, a symbolic link, a folder
# or (as root) a device under the film's or the recording's name is refused
# with one line, status 1, before anything is made, and left what it was;
# the container follows the film's extension whatever its case, any other
# is refused; two renders into one name leave a film and the sound of the
# same render; as root, a render on a full 5 MB disk is one line, status 1,
# and leaves nothing.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/midi_file_writer.sh"
e2e_args "$@"
work=$E2E_WORK
out=$work/out
mkdir -p "$out"
unset DISPLAY JACK_DEFAULT_SERVER

# One chord, 1 s long.
midi_file 0 480 "$work/song.mid" "$(midi_track 0 '90 3c 5a' 0 '40 5a' 960 '80 3c 00' 0 '40 00' 0 'ff 2f 00')"
small=(--midi-file "$work/song.mid" --size 64x48 --fps 10)

run() {
  local status=$1
  shift
  (cd "$E2E_SOUNDS" && exec timeout 60 "$E2E_PIECE" "$@") >"$work/run.out" 2>"$work/run.err"
  E2E_STATUS=$?
  [ "$E2E_STATUS" -eq "$status" ] || e2e_fail "$*: status $E2E_STATUS, not $status: $(head -c 400 "$work/run.err")"
}
one_line() {
  local lines
  lines=$(grep -v '^MIDI file: ' "$work/run.err")
  [ "$(wc -l <<<"$lines")" -eq 1 ] && [ -n "$lines" ] || e2e_fail "$1: not one line: $(cat "$work/run.err")"
  grep -qE "$2" <<<"$lines" || e2e_fail "$1: '$lines' does not say '$2'"
  grep -q 'rendering' "$work/run.err" "$work/run.out" && e2e_fail "$1: refused only after rendering"
  e2e_log "pass: $1 -> $E2E_STATUS, $lines"
}
# Nothing in the folder but what the test put there.
only() {
  local left
  left=$(ls -A "$out" | LC_ALL=C sort | tr '\n' ' ')
  [ "$left" = "$2" ] || e2e_fail "$1: the folder holds '$left', not '$2'"
}
kind() { stat -c %F "$1"; }

mkfifo "$out/fifo.mp4" "$out/take.wav" "$out/take.mid"
ln -s "$work/target.mp4" "$out/link.mp4"
ln -s "$work/target.wav" "$out/link.wav"
mkdir "$out/folder.mkv"
mkfifo "$out/beside.wav"
kept="beside.wav fifo.mp4 folder.mkv link.mp4 link.wav take.mid take.wav "
while IFS='|' read -r what words args; do
  [ -n "$what" ] || continue
  # shellcheck disable=SC2086
  run 1 $args
  one_line "$what" "$words"
  only "$what" "$kept"
done <<TABLE
a FIFO as the film|^arborvance: cannot write the film $out/fifo.mp4: $out/fifo.mp4 is a FIFO, not a file$|--render $out/fifo.mp4 ${small[*]}
a link as the film|is a symbolic link, not a file$|--render $out/link.mp4 ${small[*]}
a folder as the film|is a folder, not a file$|--render $out/folder.mkv ${small[*]}
a FIFO as the film's sound|$out/beside.wav is a FIFO, not a file$|--render $out/beside.mov ${small[*]}
no container|^arborvance: cannot write the film $out/film.WAV: its name must end in .mp4, .mov, .mkv or .png$|--render $out/film.WAV ${small[*]}
a FIFO as the recording|^arborvance: cannot write the recording $out/take.wav: it is a FIFO, not a file$|--record $out/take.wav
a link as the recording|^arborvance: cannot write the recording $out/link.wav: it is a symbolic link, not a file$|--record $out/link.wav
a FIFO as the MIDI take|^arborvance: cannot write the MIDI take $out/take.mid: it is a FIFO, not a file$|--record-midi $out/take.mid
TABLE
[ "$(kind "$out/fifo.mp4")" = fifo ] && [ -L "$out/link.mp4" ] && [ ! -e "$work/target.mp4" ] &&
  [ ! -e "$work/target.wav" ] || e2e_fail "a refused name was changed"
rm -rf "${out:?}"/*

# The container the extension names, in any case.
for film in film.mkv film.MOV film.Mp4; do
  run 0 --render "$out/$film" "${small[@]}" --tail 0.5
  brand=$(ffprobe -v error -show_entries format=format_name:format_tags=major_brand -of default=nw=1 "$out/$film")
  case $film in
    *.mkv) [[ $brand == *format_name=matroska* ]] ;;
    *.MOV) [[ $brand == *major_brand=qt* ]] ;;
    *.Mp4) [[ $brand == *major_brand=isom* ]] ;;
  esac || e2e_fail "$film holds $(tr '\n' ' ' <<<"$brand")"
  codecs=$(ffprobe -v error -show_entries stream=codec_name -of csv=p=0 "$out/$film" | sort | tr '\n' ' ')
  [ "$codecs" = "aac h264 " ] || e2e_fail "$film holds $codecs"
  e2e_log "pass: $film: $(tr '\n' ' ' <<<"$brand")"
done
only "three films" "film.MOV film.Mp4 film.mkv film.wav "
rm -rf "${out:?}"/*

# Two renders into one name at once, of films of two lengths: the film and
# the sound left are of one render (or one render refused).
for trial in 1 2 3; do
  for tail in 1 3; do
    (cd "$E2E_SOUNDS" && exec timeout 60 "$E2E_PIECE" --render "$out/both.mp4" "${small[@]}" --tail $tail) \
      >"$work/both$tail.out" 2>"$work/both$tail.err" &
  done
  wait
  film=$(ffprobe -v error -show_entries format=duration -of csv=p=0 "$out/both.mp4") ||
    e2e_fail "trial $trial: no film: $(cat "$work"/both*.err)"
  sound=$(soxi -V1 -D "$out/both.wav") || e2e_fail "trial $trial: no sound"
  e2e_check "$film - $sound < 0.2 && $sound - $film < 0.2" "trial $trial: a film of $film s beside a sound of $sound s"
  only "trial $trial" "both.mp4 both.wav "
  rm -f "$out"/*
done
e2e_log "pass: two renders into one name, three times: a matching pair"

if [ "$(id -u)" -ne 0 ] || [ -z "$E2E_PRIVATE_SHM" ]; then
  e2e_log "skip: a device and a full disk need root in a mount namespace of the test's own"
  exit 0
fi
# A device, made in a tmpfs of this namespace's own: refused, still a device.
mkdir "$work/dev"
mount -t tmpfs -o size=1m arbor_e2e_dev "$work/dev" || e2e_fail "cannot mount a tmpfs"
mknod -m 666 "$work/dev/full" c 1 7
mknod -m 666 "$work/dev/full.wav" c 1 7
run 1 --render "$work/dev/full" "${small[@]}"
one_line "a device as the film" "^arborvance: cannot write the film $work/dev/full: $work/dev/full is a device, not a file$"
[ "$(kind "$work/dev/full")" = "character special file" ] || e2e_fail "the device is $(kind "$work/dev/full") now"
run 1 --record "$work/dev/full.wav"
one_line "a device as the recording" "^arborvance: cannot write the recording $work/dev/full.wav: it is a device, not a file$"
[ "$(kind "$work/dev/full.wav")" = "character special file" ] || e2e_fail "the device is $(kind "$work/dev/full.wav") now"
umount "$work/dev"

# A disk that fills mid-render: one line, status 1, nothing left.
mount -t tmpfs -o size=5m arbor_e2e_full "$out" || e2e_fail "cannot mount a tmpfs"
run 1 --render "$out/film.mp4" --midi-file "$work/song.mid" --size 640x480 --fps 30 --tail 30
lines=$(grep -v '^MIDI file: ' "$work/run.err" | grep -v 'rendering')
[ "$(wc -l <<<"$lines")" -eq 1 ] || e2e_fail "a full disk: not one line: $lines"
grep -qE '^arborvance: (cannot write the sound|ffmpeg failed)' <<<"$lines" || e2e_fail "a full disk: $lines"
only "a full disk" ""
e2e_log "pass: a full disk -> 1, $lines"
umount "$out"
