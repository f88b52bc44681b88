#!/usr/bin/env bash
# Frame pacing of the empty scene: the piece as it starts (on Xvfb, whose
# software GL offers no swap control, its timer at 60 frames per second)
# and with --max-fps 0, one after the other under a private JACK server and
# Xvfb, measured as bench/pacing_measure.sh says. Prints each one's frames
# per second, CPU time per second and per frame, and the paced figures over
# the unpaced ones. CPU time per second grows with the cores the software
# GL spreads a frame over; the figures per frame are what a pacer that spins
# while it waits would raise.
#
#   bench/pacing.sh BUILD_DIR     (ARBOR_PACING_SECONDS: span measured, 4 s)
set -uo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
# Sourced with every argument still in place: the script may start over in
# a namespace of its own.
. "$here/../scripts/lib/servers.sh"
. "$here/../scripts/lib/programs.sh"
own_namespace "$@"
. "$here/pacing_measure.sh"
build="$(cd "${1:?usage: $0 BUILD_DIR}" && pwd)"

ARBOR_PIECE="$build/arborvance" ARBOR_SOUNDS="$build/stage/sounds"
ARBOR_SENDER="$build/tools/midi_sender/arbor_midi_send"
E2E_COUNTER="$build/tests/e2e/libarbor_swap_counter.so"
[ -f "$E2E_COUNTER" ] || servers_fail "no swap counter at $E2E_COUNTER (target arbor_swap_counter)"
start_private_jack 512
start_private_x
start_sender keys bench_keys out
ARBOR_SOURCE=bench_keys:out

pacing_measure paced
pacing_measure unpaced --max-fps 0
read -r paced_fps paced_cores paced_ms <"$ARBOR_TMP/paced.figures"
read -r unpaced_fps unpaced_cores unpaced_ms <"$ARBOR_TMP/unpaced.figures"
printf '%-8s %6.1f frames/s %6.3f s CPU/s %7.2f ms CPU/frame   %s\n' \
  paced "$paced_fps" "$paced_cores" "$paced_ms" "$(cat "$ARBOR_TMP/paced.line")" \
  unpaced "$unpaced_fps" "$unpaced_cores" "$unpaced_ms" "$(cat "$ARBOR_TMP/unpaced.line")"
awk -v a="$paced_cores" -v b="$unpaced_cores" -v c="$paced_ms" -v d="$unpaced_ms" 'BEGIN {
  printf "paced / unpaced: CPU per second %.3f, CPU per frame %.3f\n", a / b, c / d }'
