#!/usr/bin/env bash
# Plays the piece with no screen and no sound card: a private X server and
# JACK server, the demo performer at the keys, the sound recorded to
# DIR/arborvance.wav, the window filmed at 30 frames a second with that
# sound (DIR/arborvance.mp4) and taken to a picture every second
# (DIR/frames/) and one contact sheet (DIR/contact-sheet.png), then "q".
# ARBOR_HEADLESS_SECONDS sets the length (default 70).
#   headless.sh DIR [--midi-file FILE]
# With a MIDI file the film is not filmed but rendered (arborvance
# --render): the file's length and the tail of the last notes, at 1000 x
# 750 and 30 frames a second, with no X or JACK server, faster than it
# plays; the pictures and the contact sheet are taken from the film.
set -euo pipefail
source "$(dirname "$0")/common.sh"
source "$ARBOR_ROOT/scripts/lib/servers.sh"
source "$ARBOR_ROOT/scripts/lib/programs.sh"

out=$1
midi_file=""
if [ $# -ge 3 ] && [ "$2" = --midi-file ]; then
  [ -f "$3" ] || { say "no MIDI file $3"; exit 1; }
  midi_file=$(realpath -- "$3")
fi
seconds=${ARBOR_HEADLESS_SECONDS:-70}
# What sounds after the last note: its release (0.1 s) and the reverb's
# fall of 60 dB (5 s), with some room.
tail_seconds=6
fps=30
mkdir -p "$out/frames"
out=$(cd "$out" && pwd)
rm -f "$out"/frames/frame-*.png "$out/arborvance.wav" "$out/contact-sheet.png" "$out/arborvance.mp4"

contact_sheet() {
  montage "$out"/frames/frame-*.png -tile 10x -geometry 200x150+2+2 -background white \
    "$out/contact-sheet.png"
}

if [ -n "$midi_file" ]; then
  (cd "$ARBOR_BUILD/stage/sounds" && exec ../../arborvance --render "$out/arborvance.mp4" \
    --midi-file "$midi_file" --size 1000x750 --fps "$fps" --tail "$tail_seconds") 2>"$out/arborvance.err" ||
    { say "the render failed: $(tail -n 1 "$out/arborvance.err")"; exit 1; }
  seconds=$(ffprobe -v error -show_entries format=duration -of csv=p=0 "$out/arborvance.mp4")
  ffmpeg -nostdin -loglevel error -y -i "$out/arborvance.mp4" -vf fps=1 -start_number 1 \
    "$out/frames/frame-%03d.png"
  contact_sheet
  say "$(tail -n 1 "$out/arborvance.err" | sed 's/^arborvance: //')"
  say "film:          $out/arborvance.mp4 ($(printf '%.0f' "$seconds") s, $fps frames a second, rendered)"
  say "sound:         $out/arborvance.wav"
  say "pictures:      $out/frames/ (one a second)"
  say "contact sheet: $out/contact-sheet.png"
  say "the render's messages: $out/arborvance.err (a finished tree prints its number)"
  exit 0
fi

start_private_x
start_private_jack
# The file waits a moment after the piece is up, so the recorders, which
# can only start then, catch its first notes.
start_demo --once

(cd "$ARBOR_BUILD/stage/sounds" && exec ../../arborvance) \
  >"$out/arborvance.out" 2>"$out/arborvance.err" &
piece=$!
ARBOR_PIDS+=($piece)
# The server is asked about ports only once the piece has printed its
# stream's latency, which it does after opening its audio and MIDI clients:
# every jack_lsp is a client that comes and goes, and one that went while
# the piece opened its MIDI input has left that input waiting, deaf for good,
# on the semaphore of the client gone (JACK 1.9.21 keeps one table of them
# for all the clients of a process; the piece's own table held "lsp" there).
piece_ready() {
  kill -0 "$piece" 2>/dev/null || { say "the piece ended early: $(tail -n 1 "$out/arborvance.err")"; exit 1; }
  grep -q '^stream latency: ' "$out/arborvance.out" &&
    jack_port_exists "$ARBOR_OUT_R" && xdotool search --name '^ARBORVANCE$' >/dev/null 2>&1
}
wait_until 30 piece_ready || { say "the piece did not start: see $out/arborvance.err"; exit 1; }
window=$(xdotool search --name '^ARBORVANCE$' | head -n 1)
eval "$(xdotool getwindowgeometry --shell "$window")"
# The encoder's colour format needs even sides.
WIDTH=$((WIDTH / 2 * 2)) HEIGHT=$((HEIGHT / 2 * 2))

# The sound, connected once the filming has started.
start_recorder "$out/arborvance.wav" "$seconds" 2
# The window's part of the screen; the sound is put beside it afterwards.
ffmpeg -nostdin -loglevel error -y -f x11grab -draw_mouse 0 -framerate "$fps" \
  -video_size "${WIDTH}x${HEIGHT}" -i "$DISPLAY+$X,$Y" -t "$seconds" \
  -c:v libx264 -preset veryfast -threads 2 -pix_fmt yuv420p -r "$fps" "$ARBOR_TMP/video.mp4" \
  >"$ARBOR_TMP/ffmpeg.log" 2>&1 &
filmer=$!
ARBOR_PIDS+=($filmer)
connect_recorder "$ARBOR_OUT_L" "$ARBOR_OUT_R"

start=$(date +%s)
for ((i = 1; i <= seconds; i++)); do
  while (($(date +%s) - start < i)); do sleep 0.05; done
  import -window "$window" "$(printf '%s/frames/frame-%03d.png' "$out" "$i")" 2>/dev/null || true
  printf '\rarborvance: recording %d/%d s' "$i" "$seconds" >&2
done
printf '\n' >&2
filmer_gone() { ! kill -0 "$filmer" 2>/dev/null; }
wait_until 30 filmer_gone || { say "the film did not end: stopping it"; kill -INT "$filmer"; }
film_status=0
wait "$filmer" 2>/dev/null || film_status=$?

xdotool key --window "$window" q 2>/dev/null || true
piece_gone() { ! kill -0 "$piece" 2>/dev/null; }
wait_until 5 piece_gone || { say "the piece did not quit on \"q\": stopping it"; kill -TERM "$piece"; }
status=0
wait "$piece" 2>/dev/null || status=$?
case $status in
  1) say "the piece ended as asked, on \"q\" (status 1)" ;;
  130 | 143) say "the piece was stopped by a signal (status $status)" ;;
  *) say "the piece failed (status $status): see $out/arborvance.err" ;;
esac
wait "$ARBOR_REC_PID" 2>/dev/null || true

if [ "$film_status" -eq 0 ]; then
  # A busy machine can hold JACK's dummy clock back behind the wall clock
  # that times the pictures, so the sound may come up short of them: it is
  # made up with silence to the film's length.
  ffmpeg -nostdin -loglevel error -y -i "$ARBOR_TMP/video.mp4" -i "$out/arborvance.wav" \
    -map 0:v -map 1:a -c:v copy -af apad -c:a aac -b:a 192k -t "$seconds" -movflags +faststart \
    "$out/arborvance.mp4" >>"$ARBOR_TMP/ffmpeg.log" 2>&1 || film_status=$?
fi
[ "$film_status" -eq 0 ] || { say "ffmpeg failed to make the film:"; cat "$ARBOR_TMP/ffmpeg.log" >&2; exit 1; }

contact_sheet

say "film:          $out/arborvance.mp4 ($seconds s, $fps frames a second)"
say "sound:         $out/arborvance.wav"
say "pictures:      $out/frames/ (one a second)"
say "contact sheet: $out/contact-sheet.png"
say "the piece's messages: $out/arborvance.err (a finished tree prints its number)"
