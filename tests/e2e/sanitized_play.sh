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
e2e_play_from_keys "$@"

e2e_play_first_tree 60
e2e_send keys 'flood 300 2 11' 'on 50 70' 'on 57 70' 'wait 1' 'off 50'
# The sender plays each line as it reads it: the last lines take 4 s.
sleep 5

e2e_quit 30

e2e_no_sanitizer_report
e2e_log "pass: played, quit with status 1, no sanitizer report"
