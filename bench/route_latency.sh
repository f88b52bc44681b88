#!/usr/bin/env bash
# Note-to-sound latency at a PipeWire sink, for each way the sound can go
# (ALSA's default device, which is PipeWire's plugin there, and PipeWire's
# JACK), and for the bare piece's own choice, in PipeWire's default state
# (48 kHz, quantum 1024).
#
# A private PipeWire as a desktop runs it: a session bus, pipewire,
# wireplumber, pipewire-pulse, and a null sink as the default output. The
# MIDI source is a small JACK client under pw-jack (arbor_route_latency):
# in one cycle, at one frame, it sends a note-on to the piece and a
# one-frame click to the sink's right channel. The sink's monitor is
# recorded; for each click, the note's onset is the first sample of the
# left channel (which the click never reaches) above twice the loudest
# sample of the 2048 frames before the click, and at least 1e-4. The
# latency is that onset minus the click, in frames at 48 kHz.
#
# For the two routes the piece runs under pw-jack, so its MIDI comes the
# same way (PipeWire's JACK MIDI) and only the sound's way differs;
# --audio-api names the route. "bare" is the piece as a user starts it, no
# option and not under pw-jack: the route it takes by itself.
#
#   bench/route_latency.sh BUILD_DIR [NOTES]     (default 20 notes; VERBOSE=1
#   prints each latency and the tail before its note)
set -uo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
. "$here/../tests/e2e/lib.sh"
build="$(cd "${1:?usage: $0 BUILD_DIR [NOTES]}" && pwd)"
notes=${2:-20}
work=$E2E_WORK
for tool in pipewire wireplumber pipewire-pulse pw-jack pw-cli pw-record pw-metadata dbus-daemon sox; do
  command -v "$tool" >/dev/null || e2e_fail "PipeWire is not installed here ($tool)"
done

start_private_pipewire pulse
e2e_start_x

# latencies NAME: one latency in frames a line, from NAME.sink.wav. A click
# is a rise of more than 0.4 from one sample to the next on the right
# channel, at least half a second after the last.
latencies() {
  sox -V1 "$work/$1.sink.wav" -t f32 - | od -An -v -f -w8 | awk -v r=48000 '
    function abs(x) { return x < 0 ? -x : x }
    { n = NR; l = abs($1)
      if (click > 0 && onset == 0 && n - click < r) {
        if (l > threshold) { onset = n; printf "%d %.2e\n", onset - click, tail }
      }
      if ($2 - right > 0.4 && n - click > r / 2) {
        click = n; onset = 0; tail = 0
        for (k = 1; k <= 2048; k++) if (ring[(n - k) % 2048] > tail) tail = ring[(n - k) % 2048]
        threshold = 2 * tail > 1e-4 ? 2 * tail : 1e-4
        if (l > threshold) { onset = n; printf "%d %.2e\n", 0, tail }
      }
      ring[n % 2048] = l; right = $2 }' >"$work/$1.latencies"
}

# percentile FILE P: the P-th percentile (0..1) of the first column.
percentile() { sort -n "$1" | awk -v p="$2" '{ v[NR] = $1 } END { i = int(p * NR + 0.999999); if (i < 1) i = 1; print v[i] }'; }

for route in alsa jack bare; do
  case $route in
    bare) piece=("$build/arborvance") ;;
    *) piece=(pw-jack "$build/arborvance" --audio-api "$route") ;;
  esac
  pw-record -P '{ stream.capture.sink=true }' --target null-sink --rate 48000 --channels 2 --format f32 \
    "$work/$route.sink.wav" >"$work/$route.record.log" 2>&1 &
  capture_pid=$!
  E2E_PIDS+=($capture_pid)
  e2e_start_program "sender_$route" "$work" pw-jack "$build/bench/arbor_route_latency" \
    --click-to null-sink:playback_FR --notes "$notes"
  pid="E2E_PID_sender_$route"
  sender=${!pid}
  e2e_wait_until 15 grep -q 'ready' "$work/sender_$route.err" || e2e_fail "$route: the sender did not start"
  e2e_start_program "piece_$route" "$build/stage/sounds" "${piece[@]}" --midi arbor_route_latency
  e2e_wait_exit "$sender" $((notes * 2 + 90))
  [ "$E2E_STATUS" -eq 0 ] || e2e_fail "$route: the sender ended with status $E2E_STATUS"
  pid="E2E_PID_piece_$route"
  e2e_end "${!pid}" 10
  e2e_end "$capture_pid" 5
  latencies "$route"
  found=$(wc -l <"$work/$route.latencies")
  cycles=$(cat "$work/sender_$route.out")
  shortfalls=$(grep -o 'ran short [0-9]* times' "$work/piece_$route.err" | tr -dc '0-9')
  [ "$found" -gt 0 ] || e2e_fail "$route: no note found at the sink"
  printf '%-5s notes %d of %d, %s, ran short %d times; note to sound at the sink: median %d frames, 95th percentile %d, min %d, max %d (largest tail before a note %s)\n' \
    "$route" "$found" "$notes" "$cycles" "${shortfalls:-0}" "$(percentile "$work/$route.latencies" 0.5)" \
    "$(percentile "$work/$route.latencies" 0.95)" "$(percentile "$work/$route.latencies" 0)" \
    "$(percentile "$work/$route.latencies" 1)" "$(sort -g -k2 "$work/$route.latencies" | tail -n 1 | cut -d' ' -f2)"
  if [ -n "${VERBOSE:-}" ]; then cat "$work/$route.latencies"; fi
done
