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
# Sourced with every argument still in place: it may start this script over
# in a namespace of its own.
. "$here/../tests/e2e/lib.sh"
. "$here/pacing_measure.sh"
build="$(cd "${1:?usage: $0 BUILD_DIR}" && pwd)"

E2E_PIECE="$build/arborvance" E2E_SOUNDS="$build/stage/sounds"
E2E_SENDER="$build/tools/midi_sender/arbor_midi_send"
E2E_COUNTER="$build/tests/e2e/libarbor_swap_counter.so"
[ -f "$E2E_COUNTER" ] || e2e_fail "no swap counter at $E2E_COUNTER (target arbor_swap_counter)"
e2e_start_jack 512
e2e_start_x
e2e_start_sender keys bench_keys out
E2E_SOURCE=bench_keys:out

pacing_measure paced
pacing_measure unpaced --max-fps 0
read -r paced_fps paced_cores paced_ms <"$E2E_WORK/paced.figures"
read -r unpaced_fps unpaced_cores unpaced_ms <"$E2E_WORK/unpaced.figures"
printf '%-8s %6.1f frames/s %6.3f s CPU/s %7.2f ms CPU/frame   %s\n' \
  paced "$paced_fps" "$paced_cores" "$paced_ms" "$(cat "$E2E_WORK/paced.line")" \
  unpaced "$unpaced_fps" "$unpaced_cores" "$unpaced_ms" "$(cat "$E2E_WORK/unpaced.line")"
awk -v a="$paced_cores" -v b="$unpaced_cores" -v c="$paced_ms" -v d="$unpaced_ms" 'BEGIN {
  printf "paced / unpaced: CPU per second %.3f, CPU per frame %.3f\n", a / b, c / d }'
