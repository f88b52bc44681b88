#!/usr/bin/env bash
# The piece from a sanitizer build, played through all of its threads at
# once: notes, a chord of seven held until the first tree is done (growth
# and granular switches), releases, a short flood of every kind of message,
# the pedal and All Sound Off, Active Sensing that stops (the watcher closes
# the input, releases the notes and opens it again), then "q". Passes when the piece ends with status 1 and neither
# ThreadSanitizer nor AddressSanitizer nor UndefinedBehaviorSanitizer said
# anything. "q" ends the process without exit handlers, so the reports are
# read from its standard error rather than from its exit status.
#   sanitized_play.sh PIECE SENDER PROBE SOUNDS_DIR
source "$(dirname "$0")/lib.sh"
e2e_play_from_keys "$@"

e2e_play_first_tree 60
e2e_send keys 'flood 300 2 11' 'on 50 70' 'on 57 70' 'wait 1' 'off 50'
e2e_send keys 'cc 64 127' 'off 57' 'on 62 80' 'wait 0.3' 'cc 120 0' 'on 64 80' 'raw fe' 'wait 0.2' 'raw fe'
e2e_wait_until 15 grep -q 'went silent (no active sensing for 300 ms)' "$E2E_WORK/piece.err" ||
  e2e_fail "the silence after active sensing was not seen"
e2e_wait_until 10 e2e_connected keys:out "$E2E_MIDI_IN" || e2e_fail "the input was not opened again"
e2e_send keys 'on 67 80' 'wait 0.5' 'off 67' 'off 64'
sleep 1

e2e_quit 30

e2e_no_sanitizer_report
e2e_log "pass: played, quit with status 1, no sanitizer report"
