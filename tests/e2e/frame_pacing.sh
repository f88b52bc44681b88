#!/usr/bin/env bash
# Frame pacing of the empty scene: the piece as it starts, with --max-fps 0
# and with --max-fps 10, each measured as bench/pacing_measure.sh does
# (frames at the buffer swap, CPU time from /proc). Xvfb's software GL
# offers no swap control, so the paced piece runs on its timer.
#
# The pace: within 10 % of 10 frames per second at --max-fps 10, and of 60
# as the piece starts wherever the unpaced piece draws faster than that.
#
# No CPU time spent waiting. A frame costs the same CPU time paced or not
# (how much depends on the cores the software GL spreads it over), so what
# the piece at 10 frames per second spends beyond its frames at the
# unpaced cost per frame is what it spends between them: the sound and the
# growth, one or two tenths of a core. A pacer that spins while it waits
# spends a core for as long as it waits, at that pace more than half of
# one wherever the unpaced piece draws over 20 frames per second; the
# check allows half a core.
#
#   frame_pacing.sh PIECE SENDER PROBE SOUNDS SWAP_COUNTER
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/../../bench/pacing_measure.sh"
E2E_COUNTER=$(realpath -- "$5")
e2e_args "$@"
e2e_start_jack
e2e_start_x
e2e_start_sender keys keys out
E2E_SOURCE=keys:out

# measure NAME LINE ARGS...: pacing_measure NAME ARGS..., which must print
# the frame pacing line LINE.
measure() {
  local name=$1 line=$2
  shift 2
  pacing_measure "$name" "$@"
  grep -qxF "frame pacing: $line" "$E2E_WORK/$name.line" || e2e_fail "$name: $(cat "$E2E_WORK/$name.line")"
  e2e_log "$(awk -v n="$name" '{ printf "%-8s %5.1f frames/s, %.3f s CPU/s, %6.2f ms CPU/frame", n ":", $1, $2, $3 }' \
    "$E2E_WORK/$name.figures")"
}
no_swap_control='(the GL offers no swap control)'
measure paced "at most 60 frames per second $no_swap_control"
measure unpaced 'none (--max-fps 0), frames drawn as fast as they can be' --max-fps 0
measure at10 "at most 10 frames per second $no_swap_control" --max-fps 10
read -r paced_fps _ _ <"$E2E_WORK/paced.figures"
read -r unpaced_fps _ unpaced_ms <"$E2E_WORK/unpaced.figures"
read -r at10_fps at10_cores _ <"$E2E_WORK/at10.figures"

waiting=$(awk -v c="$at10_cores" -v f="$at10_fps" -v m="$unpaced_ms" 'BEGIN { printf "%.3f", c - f * m / 1000 }')
e2e_log "at 10 frames/s, CPU beyond its frames at the unpaced cost: $waiting s/s"
e2e_check "$at10_fps >= 9 && $at10_fps <= 11" "frames per second at --max-fps 10 not within 10 % of 10"
e2e_check "$waiting <= 0.5" "the paced piece spends CPU time while it waits for its next frame"
e2e_check "$paced_fps <= 66" "frames per second as the piece starts above 60 by more than 10 %"
e2e_check "$unpaced_fps > 11" "the unpaced piece is no faster than the one at --max-fps 10"
if awk "BEGIN { exit !($unpaced_fps > 66) }"; then
  e2e_check "$paced_fps >= 54" "frames per second as the piece starts below 60 by more than 10 %"
else
  # The pace at 10 frames per second has shown the timer at work.
  e2e_log "the unpaced piece draws $unpaced_fps frames/s here: the pace of 60 is not reached"
fi
e2e_log "pass: frames paced, no CPU time spent waiting"
