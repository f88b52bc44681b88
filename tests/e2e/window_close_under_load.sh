#!/usr/bin/env bash
# The window closed as a window manager closes it, beside busy loops, at
# moments from half a second after it appears, without waiting for the
# piece to say its stream runs: a user closes the window whenever they
# like, during start-up too. Each close must end the piece through the stop
# path (status 1, its recording finished). scripts/window_close_soak.sh
# runs the same twenty times over.
#   window_close_under_load.sh CLOSER PIECE SENDER PROBE SOUNDS_DIR
source "$(dirname "$0")/lib.sh"
E2E_CLOSER=$(realpath -- "$1")
shift
e2e_args "$@"
e2e_start_jack
e2e_start_x
e2e_start_sender keys keys out
E2E_SOURCE=keys:out
# Fifteen loops, or four a core where there are fewer than four cores: the
# piece's threads then wait their turn as on a loaded machine, while the
# other tests of a small one still get theirs.
busy=$(($(nproc) * 4))
((busy > 15)) && busy=15
e2e_start_busy "$busy"

failed=0
for seconds in 0.5 1 1.5 2.5 3.5; do
  e2e_send keys 'on 60 90' 'on 64 90' 'wait 2' 'off 60' 'off 64'
  if e2e_close_at "$seconds" "$E2E_WORK/take.wav"; then
    e2e_log "closed $seconds s after the window appeared ($E2E_CLOSE_PLAYING): stop path, status 1"
  else
    e2e_log "closed $seconds s after the window appeared ($E2E_CLOSE_PLAYING): $E2E_CLOSE_VERDICT"
    [ -f "$E2E_WORK/stuck.txt" ] && cat "$E2E_WORK/stuck.txt" >&2
    tail -n 20 "$E2E_WORK/piece.err" >&2
    failed=$((failed + 1))
  fi
done
((failed == 0)) || e2e_fail "$failed of 5 closes did not end through the stop path"
e2e_log "pass: 5 closes beside $busy busy loops, each through the stop path"
