#!/usr/bin/env bash
# The piece from a sanitizer build, played through all of its threads at
# once: notes, a chord of seven held until the first tree is done (growth
# and granular switches), releases, a short flood of every kind of message,
# then "q". Passes when the piece ends with status 1 and neither
# ThreadSanitizer nor AddressSanitizer nor UndefinedBehaviorSanitizer said
# anything. "q" ends the process without exit handlers, so the reports are
# read from its standard error rather than from its exit status.
#   sanitized_play.sh PIECE SENDER PROBE SOUNDS_DIR
source "$(dirname "$0")/lib.sh"
e2e_args "$@"
e2e_start_jack
e2e_start_x
e2e_start_sender keys keys out
e2e_start_piece keys:out

e2e_send keys 'on 69 64' 'wait 0.5' 'off 69' 'on 72 100' 'wait 0.3' 'on 72 0' 'wait 0.5'
e2e_send keys 'on 60 90' 'on 62 90' 'on 64 90' 'on 65 90' 'on 67 90' 'on 69 90' 'on 71 90'
e2e_wait_until 60 grep -qx '0' "$E2E_WORK/piece.err" || e2e_fail "tree 0 did not finish while seven notes were held"
e2e_send keys 'off 60' 'off 62' 'off 64' 'wait 0.5' 'off 65' 'off 67' 'off 69' 'off 71' 'wait 0.5'
e2e_send keys 'flood 300 2 11' 'on 50 70' 'on 57 70' 'wait 1' 'off 50'
# The sender plays each line as it reads it: the last lines take 4 s.
sleep 5

window=$(xdotool search --name '^ARBORVANCE$' 2>/dev/null | head -n 1)
[ -n "$window" ] || e2e_fail "no window titled ARBORVANCE"
xdotool key --window "$window" q 2>/dev/null
e2e_wait_exit "$E2E_PID_piece" 30
[ "$E2E_STATUS" -eq 1 ] || e2e_fail "\"q\" ended the piece with status $E2E_STATUS, not 1"

reports='WARNING: ThreadSanitizer|ERROR: AddressSanitizer|ERROR: LeakSanitizer|runtime error:'
if grep -Eq "$reports" "$E2E_WORK/piece.err"; then
  grep -E -A30 "$reports" "$E2E_WORK/piece.err" | head -n 120 >&2
  e2e_fail "the sanitizer reported $(grep -Ec "$reports" "$E2E_WORK/piece.err") fault(s)"
fi
e2e_log "pass: played, quit with status 1, no sanitizer report"
