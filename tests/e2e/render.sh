#!/usr/bin/env bash
# --render with no display, sound server or MIDI port: the command lines it
# refuses (status 2, its line and the way on), the failures it meets (status
# 1, one line naming the cause), each leaving nothing under the film's or
# the sound's name and no temporary file beside them, a stop signal in the
# middle that does the same, and a short film made whole.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/midi_file_writer.sh"
e2e_args "$@"
work=$E2E_WORK
out=$work/out
mkdir -p "$out"
# No server of any kind: whatever the render needs, it must not be these.
unset DISPLAY JACK_DEFAULT_SERVER

# Two chords of three notes, 2 s long in all.
midi_file 0 480 "$work/song.mid" "$(midi_track 0 '90 3c 5a' 0 '40 5a' 0 '43 5a' 960 '80 3c 00' 0 '40 00' 0 '43 00' \
  0 '90 3e 5a' 0 '41 5a' 0 '45 5a' 960 '80 3e 00' 0 '41 00' 0 '45 00' 0 'ff 2f 00')"

# render STATUS OPTION...: runs it from the sound folder; its output in
# $work/render.out and render.err.
render() {
  local status=$1
  shift
  (cd "$E2E_SOUNDS" && exec "$E2E_PIECE" "$@") >"$work/render.out" 2>"$work/render.err"
  E2E_STATUS=$?
  [ "$E2E_STATUS" -eq "$status" ] || e2e_fail "$*: status $E2E_STATUS, not $status: $(cat "$work/render.err")"
}
# The folder holds nothing: no film, no sound, no part of either.
nothing_left() {
  [ -z "$(ls -A "$out")" ] || e2e_fail "$1: left $(ls -A "$out" | tr '\n' ' ')"
}
# The one line of a failure: the error, and at most the line that told the
# file's length before it.
one_line() {
  local lines
  lines=$(grep -v '^MIDI file: ' "$work/render.err")
  [ "$(wc -l <<<"$lines")" -eq 1 ] && [ -n "$lines" ] || e2e_fail "$1: not one line: $(cat "$work/render.err")"
  grep -qE "$2" <<<"$lines" || e2e_fail "$1: '$lines' does not say '$2'"
  e2e_log "pass: $1 -> $E2E_STATUS, $lines"
}

# Usage errors: their line, then the way on (not the whole usage, which
# would push the line off a terminal's top).
film=$out/film.mp4
while IFS='|' read -r what args; do
  [ -n "$what" ] || continue
  # shellcheck disable=SC2086
  render 2 $args
  head -n 1 "$work/render.err" | grep -q '^arborvance: ' || e2e_fail "$what: $(head -n 1 "$work/render.err")"
  sed -n 2p "$work/render.err" | grep -q -- '--help lists every option$' || e2e_fail "$what: no word of --help"
  [ "$(wc -l <"$work/render.err")" -eq 2 ] || e2e_fail "$what: more than two lines: $(cat "$work/render.err")"
  nothing_left "$what"
  e2e_log "pass: $what -> 2, $(head -n 1 "$work/render.err")"
done <<TABLE
no MIDI file|--render $film
with --midi|--render $film --midi-file $work/song.mid --midi x
with --audio-device|--render $film --midi-file $work/song.mid --audio-device 0
with --fullscreen|--render $film --midi-file $work/song.mid --fullscreen
with --record|--render $film --midi-file $work/song.mid --record $out/a.wav
with --record-midi|--render $film --midi-file $work/song.mid --record-midi $out/t.mid
with --wait-for-midi|--render $film --midi-file $work/song.mid --wait-for-midi
with --loop|--render $film --midi-file $work/song.mid --loop
with --replant|--render $film --midi-file $work/song.mid --replant 60
with --max-fps|--render $film --midi-file $work/song.mid --max-fps 30
with --list|--render $film --midi-file $work/song.mid --list
an odd width|--render $film --midi-file $work/song.mid --size 1001x750
an odd height|--render $film --midi-file $work/song.mid --size 1000x749
a film named as its sound|--render $out/film.wav --midi-file $work/song.mid
--size without --render|--midi-file $work/song.mid --size 640x480
TABLE

# Failures: one line naming the cause, status 1.
render 1 --render "$film" --midi-file "$work/missing.mid"
one_line "a missing MIDI file" "^arborvance: cannot play the MIDI file $work/missing.mid: "
nothing_left "a missing MIDI file"
printf 'not a MIDI file\n' >"$work/text.mid"
render 1 --render "$film" --midi-file "$work/text.mid"
one_line "a damaged MIDI file" "^arborvance: cannot play the MIDI file $work/text.mid: "
# Files the MIDI reader refuses before the library reads them, as the
# live piece does: one line of the file's own, never an abort.
mkdir -p "$work/broken"
midi_broken_files "$work/broken"
for bad in "$work/broken"/*.mid; do
  render 1 --render "$film" --midi-file "$bad"
  one_line "$(basename "$bad")" "^arborvance: cannot play the MIDI file $bad: "
  nothing_left "$(basename "$bad")"
done
render 1 --render "$out/no/such/folder/film.mp4" --midi-file "$work/song.mid"
one_line "a folder that is not there" "^arborvance: cannot write the film $out/no/such/folder/film.mp4: No such file"
render 1 --render "$work/song.mid/film.mp4" --midi-file "$work/song.mid"
one_line "a file for a folder" "^arborvance: cannot write the film $work/song.mid/film.mp4: Not a directory"
PATH=/nonexistent render 1 --render "$film" --midi-file "$work/song.mid" --size 64x48
one_line "no ffmpeg" "^arborvance: cannot start ffmpeg: No such file or directory"
nothing_left "no ffmpeg"
# An ffmpeg that ends at once, as one without libx264 would.
mkdir -p "$work/bin"
printf '#!/bin/sh\necho "Unknown encoder '"'"'libx264'"'"'" >&2\nexit 1\n' >"$work/bin/ffmpeg"
chmod +x "$work/bin/ffmpeg"
PATH=$work/bin:$PATH render 1 --render "$film" --midi-file "$work/song.mid" --size 64x48
one_line "an ffmpeg that ends early" "^arborvance: ffmpeg failed on the (pictures|sound) \(status 1\): Unknown encoder 'libx264'$"
nothing_left "an ffmpeg that ends early"
render 1 --render "$film" --midi-file "$work/song.mid" --size 7682x4320
one_line "a film too wide" "^arborvance: cannot render at 7682x4320: the largest film is 7680x4320$"
nothing_left "a film too wide"
# No EGL driver to be found: the vendor library EGL is told to load is not there.
__EGL_VENDOR_LIBRARY_FILENAMES=/nonexistent.json render 1 --render "$film" --midi-file "$work/song.mid" --size 64x48
one_line "no EGL" "^arborvance: cannot render without a display: "
nothing_left "no EGL"

# A short film made whole: the film, the sound beside it, nothing else.
render 0 --render "$film" --midi-file "$work/song.mid" --size 320x240 --fps 25 --tail 1 --seed 4
[ "$(ls -A "$out" | sort | tr '\n' ' ')" = "film.mp4 film.wav " ] || e2e_fail "a film leaves $(ls -A "$out")"
grep -q '^arborvance: rendered 75 frames, 3.00 s of film in ' "$work/render.err" ||
  e2e_fail "no closing line: $(tail -n 1 "$work/render.err")"
# Not on a terminal: plain lines, no redrawing.
grep -q $'\r' "$work/render.err" && e2e_fail "the progress redraws a line that is not on a terminal"
e2e_log "pass: $(tail -n 1 "$work/render.err")"
rm -f "$out"/*

# An empty song with no tail is a film of one frame, with its sound.
midi_file 0 480 "$work/empty.mid" "$(midi_track 0 'ff 2f 00')"
render 0 --render "$film" --midi-file "$work/empty.mid" --size 64x48 --fps 25 --tail 0
frames=$(ffprobe -v error -count_frames -select_streams v:0 -show_entries stream=nb_read_frames -of csv=p=0 "$film")
sounds=$(ffprobe -v error -select_streams a -show_entries stream=codec_name -of csv=p=0 "$film")
[ "$frames" = 1 ] && [ "$sounds" = aac ] || e2e_fail "the empty song's film: $frames frames, sound '$sounds'"
e2e_log "pass: an empty song with --tail 0 is a film of one frame"
rm -f "$out"/*

# A song whose notes are all on channel 10, played on channel 1: its line
# names the channel it uses; the film is still made.
midi_file 0 480 "$work/drums.mid" "$(midi_track 0 '99 24 64' 48 '89 24 00' 0 'ff 2f 00')"
render 0 --render "$film" --midi-file "$work/drums.mid" --size 64x48 --fps 25 --tail 0
grep -qx "arborvance: the MIDI file has no note on channel 1, the channel listened to; its notes are on channel 10: --channel 10 hears them" \
  "$work/render.err" || e2e_fail "no line for a song with nothing on channel 1: $(cat "$work/render.err")"
e2e_log "pass: a song with nothing on channel 1 says which channel it uses"
rm -f "$out"/*

# A note of 3 ms, struck and let go within one block of the sound, sounds
# as loud as a note of one block (512 frames) does: note 69 of 3 ticks at
# 2.005 s, both messages before the same block, and of 11 ticks at 6.005 s,
# one block apart (480 ticks a quarter at 120 a minute: 45.9375 frames a tick).
midi_file 0 480 "$work/short.mid" "$(midi_track 1925 '90 45 7f' 3 '80 45 00' 3837 '90 45 7f' 11 '80 45 00' 960 'ff 2f 00')"
render 0 --render "$film" --midi-file "$work/short.mid" --size 64x48 --fps 25 --tail 1
short=$("$E2E_PROBE" "$out/film.wav" peaks 1.9 3.9 0.05 440 | awk '{ print $2 }')
block=$("$E2E_PROBE" "$out/film.wav" peaks 5.9 7.9 0.05 440 | awk '{ print $2 }')
e2e_check "$short > 0.0005" "the 3 ms note made no sound: $short"
e2e_check "$short >= 0.708 * $block" "the 3 ms note is more than 3 dB under a note of one block: $short against $block"
e2e_log "pass: a 3 ms note at $short, a note of one block at $block"
rm -f "$out"/*

# Folders of long names: the closing line names both files whole.
long_name=$(printf 'a folder of a long name, %s; ' {1..8})
long=$work/$long_name/$long_name
mkdir -p "$long" || e2e_fail "cannot make $long"
render 0 --render "$long/film.mp4" --midi-file "$work/song.mid" --size 64x48 --fps 25 --tail 1
[[ $(tail -n 1 "$work/render.err") == *"): $long/film.mp4 and $long/film.wav" ]] ||
  e2e_fail "the closing line does not name both files whole: $(tail -n 1 "$work/render.err")"
e2e_log "pass: the closing line names files in a folder of ${#long} characters"

# Ctrl-C in the middle: ffmpeg ended, nothing left, the signal's status.
(cd "$E2E_SOUNDS" && exec env --default-signal=INT "$E2E_PIECE" --render "$film" --midi-file "$work/song.mid" \
  --size 1920x1080 --fps 60 --tail 60) >"$work/render.out" 2>"$work/render.err" &
pid=$!
E2E_PIDS+=("$pid")
e2e_wait_until 60 grep -q 'rendering .*frames, ' "$work/render.err" || e2e_fail "the long render shows no progress"
kill -INT "$pid"
e2e_wait_exit "$pid" 20
[ "$E2E_STATUS" -eq 130 ] || e2e_fail "SIGINT ended the render with status $E2E_STATUS, not 130"
pgrep -f "file:$out/" >/dev/null && e2e_fail "an ffmpeg of the render still runs"
nothing_left "SIGINT"
e2e_log "pass: SIGINT -> 130, nothing left"
