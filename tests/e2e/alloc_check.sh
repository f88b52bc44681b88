#!/usr/bin/env bash
# The audio thread allocates nothing: arborvance_alloc_check (the piece with
# a heap counter on its audio thread, tests/alloc) is played for about 15 s:
# single notes, a chord of six held until the first tree is done (every
# depth step switches the granular layer of a voice), releases, a short
# flood of every kind of message, and "q". The counter's last report must
# show callbacks that ran, and no allocation or release inside them.
#   alloc_check.sh PIECE SENDER PROBE SOUNDS_DIR
source "$(dirname "$0")/lib.sh"
e2e_args "$@"
e2e_start_jack
e2e_start_x
e2e_start_sender keys keys out
e2e_start_piece keys:out
grep -qx 'alloc counter: counting' "$E2E_WORK/piece.err" || e2e_fail "the counter does not count"

e2e_send keys 'on 69 64' 'wait 0.5' 'off 69' 'on 72 100' 'wait 0.3' 'on 72 0' 'wait 0.5'
e2e_send keys 'on 60 90' 'on 62 90' 'on 64 90' 'on 65 90' 'on 67 90' 'on 69 90' 'on 71 90'
e2e_wait_until 40 grep -qx '0' "$E2E_WORK/piece.err" || e2e_fail "tree 0 did not finish while seven notes were held"
e2e_send keys 'off 60' 'off 62' 'off 64' 'wait 0.5' 'off 65' 'off 67' 'off 69' 'off 71' 'wait 0.5'
e2e_send keys 'flood 400 2 7' 'wait 0.5'
for note in 48 55 60 67 72 79 84 91 96; do e2e_send keys "on $note 80" 'wait 0.1'; done
e2e_send keys 'wait 1' 'raw B0 7B 00' 'wait 1'
# The sender plays each line as it reads it: these last lines take 5.4 s.
sleep 6

# A report written after the last note, then "q".
reports() { grep -c '^audio-thread allocations: ' "$E2E_WORK/piece.err"; }
new_report() { [ "$(reports)" -gt "$seen" ]; }
seen=$(reports)
e2e_wait_until 10 new_report || e2e_fail "no report from the counter"
last=$(grep '^audio-thread allocations: ' "$E2E_WORK/piece.err" | tail -n 1)
e2e_log "$last"
read -r allocations releases callbacks frames < <(awk '{ print $3, $5, $7, $9 }' <<<"$last")

window=$(xdotool search --name '^ARBORVANCE$' 2>/dev/null | head -n 1)
[ -n "$window" ] || e2e_fail "no window titled ARBORVANCE"
xdotool key --window "$window" q 2>/dev/null
e2e_wait_exit "$E2E_PID_piece" 20
[ "$E2E_STATUS" -eq 1 ] || e2e_fail "\"q\" ended the piece with status $E2E_STATUS, not 1"

e2e_check "$callbacks >= 200" "the audio callback hardly ran"
e2e_check "$frames >= 200 * 256" "the callbacks rendered too few frames"
e2e_check "$allocations == 0" "the audio thread allocated $allocations times"
e2e_check "$releases == 0" "the audio thread released memory $releases times"
e2e_log "pass: $callbacks callbacks, $frames frames, no allocation on the audio thread"
