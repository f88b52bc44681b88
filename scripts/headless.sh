#!/usr/bin/env bash
# Plays the piece with no screen and no sound card: a private X server and
# JACK server, the demo performer at the keys, the sound recorded to
# DIR/arborvance.wav and the window to a picture every second
# (DIR/frames/) and one contact sheet (DIR/contact-sheet.png), then "q".
# ARBOR_HEADLESS_SECONDS sets the length (default 70).
set -euo pipefail
source "$(dirname "$0")/common.sh"
source "$ARBOR_ROOT/scripts/servers.sh"

out=$1
seconds=${ARBOR_HEADLESS_SECONDS:-70}
mkdir -p "$out/frames"
out=$(cd "$out" && pwd)
rm -f "$out"/frames/frame-*.png "$out/arborvance.wav" "$out/contact-sheet.png"

start_private_x
start_private_jack
start_demo --once

(cd "$ARBOR_BUILD/stage/sounds" && exec ../../arborvance) >"$out/arborvance.out" 2>"$out/arborvance.err" &
piece=$!
ARBOR_PIDS+=($piece)
piece_ready() {
  kill -0 "$piece" 2>/dev/null || { say "the piece ended early: see $out/arborvance.err"; exit 1; }
  jack_port_exists "RtApiJack:outport 1" && xdotool search --name '^ARBORVANCE$' >/dev/null 2>&1
}
wait_until 30 piece_ready || { say "the piece did not start: see $out/arborvance.err"; exit 1; }
window=$(xdotool search --name '^ARBORVANCE$' | head -n 1)

# 32-bit float, as the piece makes its samples: nothing is folded into range.
ffmpeg -hide_banner -nostdin -loglevel error -f jack -channels 2 -i arborvance_rec -t "$seconds" \
  -c:a pcm_f32le -y "$out/arborvance.wav" >"$ARBOR_TMP/recorder.log" 2>&1 &
recorder=$!
ARBOR_PIDS+=($recorder)
wait_until 10 jack_port_exists arborvance_rec:input_2 || { say "the recorder did not start"; exit 1; }
jack_connect "RtApiJack:outport 0" arborvance_rec:input_1 && jack_connect "RtApiJack:outport 1" arborvance_rec:input_2 ||
  { say "the recorder could not listen to the piece"; exit 1; }

start=$(date +%s)
for ((i = 1; i <= seconds; i++)); do
  while (($(date +%s) - start < i)); do sleep 0.05; done
  import -window "$window" "$(printf '%s/frames/frame-%03d.png' "$out" "$i")" 2>/dev/null || true
  printf '\rarborvance: recording %d/%d s' "$i" "$seconds" >&2
done
printf '\n' >&2

xdotool key --window "$window" q 2>/dev/null || true
piece_gone() { ! kill -0 "$piece" 2>/dev/null; }
wait_until 5 piece_gone || { say "the piece did not quit on \"q\": stopping it"; kill -TERM "$piece"; }
status=0
wait "$piece" 2>/dev/null || status=$?
say "the piece ended with status $status"
wait "$recorder" 2>/dev/null || true

montage "$out"/frames/frame-*.png -tile 10x -geometry 200x150+2+2 -background white \
  "$out/contact-sheet.png"

say "sound:         $out/arborvance.wav"
say "pictures:      $out/frames/ (one a second)"
say "contact sheet: $out/contact-sheet.png"
say "the piece's messages: $out/arborvance.err (a finished tree prints its number)"
