#!/usr/bin/env bash
# Two sources, "alpha" then "beta": with --midi BET the piece listens to
# beta alone, and the recording holds beta's note and none of alpha's,
# though alpha plays first.
source "$(dirname "$0")/lib.sh"
e2e_args "$@"
e2e_start_jack
e2e_start_x
e2e_start_sender alpha alpha out
e2e_start_sender beta beta out
e2e_start_piece beta:out --midi BET
e2e_connected alpha:out "$E2E_MIDI_IN" && e2e_fail "the piece listens to alpha:out too"

# alpha: note 76 (659.3, 164.8 and 329.6 Hz); beta: note 69 (440, 110, 220 Hz).
e2e_record "$E2E_WORK/out.wav" 5 "$E2E_OUT_L" "$E2E_OUT_R"
e2e_send alpha 'wait 0.5' 'on 76 100' 'wait 3' 'off 76'
e2e_send beta 'wait 1' 'on 69 100' 'wait 2' 'off 69'
e2e_recorded 30

e2e_probe held tones onset+0.3 onset+1.5 440 110 659.26 164.81
t440=$(e2e_value "$E2E_WORK/held.txt" tone440)
t110=$(e2e_value "$E2E_WORK/held.txt" tone110)
t659=$(e2e_value "$E2E_WORK/held.txt" tone659.26)
t165=$(e2e_value "$E2E_WORK/held.txt" tone164.81)
e2e_check "$t440 > 0.001 && $t110 > 0.001" "beta's note is not heard"
e2e_check "$t659 < 0.1 * $t440 && $t165 < 0.1 * $t110" "alpha's note is heard"
e2e_log "pass: beta 440 $t440, 110 $t110; alpha 659 $t659, 165 $t165"
