#!/usr/bin/env bash
# Frame pacing of the empty scene: the piece as it starts, and with
# --max-fps 0. Frames are counted at the buffer swap (swap_counter, loaded
# with LD_PRELOAD), CPU time from /proc/PID/stat, both over the same few
# seconds of each run. Xvfb's software GL offers no swap control, so the
# paced piece runs on its timer: within 10 % of 60 frames per second, and
# using at most a quarter of the CPU time per second of the unpaced one.
#
#   frame_pacing.sh PIECE SENDER PROBE SOUNDS SWAP_COUNTER
source "$(dirname "$0")/lib.sh"
E2E_COUNTER=$(realpath -- "$5")
e2e_args "$@"
e2e_start_jack
e2e_start_x
# Measured as the piece runs on its own machine: the software GL on every
# core, as it is when nothing holds it back.
unset LP_NUM_THREADS
e2e_start_sender keys keys out
E2E_SOURCE=keys:out
ticks=$(getconf CLK_TCK)
seconds=${ARBOR_PACING_SECONDS:-4}

cpu_ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat"; }
swaps() { awk '{ print $1, $2 }' "$E2E_WORK/$1.swaps" 2>/dev/null; }
has_swapped() { [ "$(swaps "$1" | awk '{ print $1 + 0 }')" -ge "$2" ]; }

# measure NAME ARGS...: starts the piece with ARGS, lets it settle, then
# writes "fps cores" over $seconds seconds to $E2E_WORK/NAME.figures.
measure() {
  local name=$1 pid s1 s2 c1 c2 w1 w2
  shift
  e2e_start_program piece "$E2E_SOUNDS" env LD_PRELOAD="$E2E_COUNTER" \
    ARBOR_SWAP_COUNT="$E2E_WORK/$name.swaps" "$E2E_PIECE" "$@"
  e2e_wait_until 30 e2e_piece_ready || e2e_fail "the piece did not start its stream"
  pid=$E2E_PID_piece
  e2e_wait_until 20 has_swapped "$name" 30 || e2e_fail "$name: the piece does not swap its buffers"
  s1=$(swaps "$name") c1=$(cpu_ticks "$pid") w1=$EPOCHREALTIME
  sleep "$seconds"  # the span measured, not a wait for an event
  s2=$(swaps "$name") c2=$(cpu_ticks "$pid") w2=$EPOCHREALTIME
  awk -v a="$s1" -v b="$s2" -v c1="$c1" -v c2="$c2" -v w1="${w1/,/.}" -v w2="${w2/,/.}" \
    -v hz="$ticks" 'BEGIN { split(a, x, " "); split(b, y, " ");
      printf "%.1f %.3f\n", (y[1] - x[1]) / (y[2] - x[2]), (c2 - c1) / hz / (w2 - w1) }' \
    >"$E2E_WORK/$name.figures"
  grep -m1 '^frame pacing: ' "$E2E_WORK/piece.err" >"$E2E_WORK/$name.line" ||
    e2e_fail "$name: no frame pacing line on stderr"
  e2e_quit 10
}

measure paced
grep -qx 'frame pacing: at most 60 frames per second (the GL offers no swap control)' \
  "$E2E_WORK/paced.line" || e2e_fail "paced: $(cat "$E2E_WORK/paced.line")"
measure unpaced --max-fps 0
grep -q '^frame pacing: none (--max-fps 0)' "$E2E_WORK/unpaced.line" ||
  e2e_fail "unpaced: $(cat "$E2E_WORK/unpaced.line")"

read -r paced_fps paced_cores <"$E2E_WORK/paced.figures"
read -r unpaced_fps unpaced_cores <"$E2E_WORK/unpaced.figures"
e2e_log "paced:   $paced_fps frames per second, $paced_cores s of CPU per second ($(cat "$E2E_WORK/paced.line"))"
e2e_log "unpaced: $unpaced_fps frames per second, $unpaced_cores s of CPU per second"
e2e_log "CPU paced / unpaced: $(awk -v a="$paced_cores" -v b="$unpaced_cores" 'BEGIN { printf "%.3f", a / b }')"
e2e_check "$paced_fps >= 54 && $paced_fps <= 66" "paced frames per second not within 10 % of 60"
e2e_check "$unpaced_fps > 66" "the unpaced piece is no faster than the paced one"
e2e_check "$paced_cores <= 0.25 * $unpaced_cores" "paced CPU time above a quarter of the unpaced"
e2e_log "pass: frames paced at 60 per second"
