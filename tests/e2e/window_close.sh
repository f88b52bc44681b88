#!/usr/bin/env bash
# The window closed as a window manager closes it, while the piece plays
# and records: it must end as "q" does (status 1) with its recording
# finished, and, in a sanitizer build, without a report of the sanitizer
# (the growth and camera threads still run while the window goes away).
#   window_close.sh CLOSER PIECE SENDER PROBE SOUNDS_DIR
source "$(dirname "$0")/lib.sh"
closer=$(realpath -- "$1")
shift
take="$E2E_WORK/take.wav"
e2e_play_from_keys "$@" --record "$take"

e2e_send keys 'on 60 90' 'on 64 90' 'on 67 90' 'wait 1' 'off 60' 'off 64' 'off 67' 'on 69 80' 'wait 0.5'
e2e_find_window
"$closer" "$E2E_WINDOW" || e2e_fail "the close message could not be sent"
e2e_wait_exit "$E2E_PID_piece" 30
[ "$E2E_STATUS" -eq 1 ] || e2e_fail "closing the window ended the piece with status $E2E_STATUS, not 1"

grep -Eq "^Recorded [0-9.]+ s \([0-9]+ frames\) to $take, [0-9]+ frames dropped$" "$E2E_WORK/piece.err" ||
  e2e_fail "the recording was not finished"
"$E2E_PROBE" "$take" complete >"$E2E_WORK/complete.txt" || e2e_fail "the recording cannot be read"
e2e_check "$(e2e_value "$E2E_WORK/complete.txt" complete) == 1" "the recording's header does not fit its data"

e2e_no_sanitizer_report
e2e_log "pass: the window closed, status 1, recording complete, no sanitizer report"
