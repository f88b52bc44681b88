#!/usr/bin/env bash
# --wait-for-midi with no source: the piece keeps running, and plays from
# the first source that appears.
source "$(dirname "$0")/lib.sh"
e2e_args "$@"
e2e_start_jack
e2e_start_x
e2e_start_program piece "$E2E_SOUNDS" "$E2E_PIECE" --wait-for-midi
err=$E2E_WORK/piece.err
waiting() { e2e_gone "$E2E_PID_piece" && e2e_fail "the piece ended"; grep -q '^stream latency: ' "$E2E_WORK/piece.out"; }
e2e_wait_until 30 waiting || e2e_fail "the stream did not start"
grep -qx 'arborvance: no MIDI source yet: waiting for one' "$err" || e2e_fail "no line about waiting"

e2e_start_sender keys keys out
e2e_wait_until 10 grep -qx 'arborvance: listening to the MIDI source keys:out' "$err" ||
  e2e_fail "no line about listening to the source"
e2e_wait_until 10 e2e_connected keys:out "$E2E_MIDI_IN" || e2e_fail "the piece does not listen to keys:out"
e2e_record "$E2E_WORK/out.wav" 3 "$E2E_OUT_L" "$E2E_OUT_R"
e2e_send keys 'wait 0.5' 'on 69 64' 'wait 1.5' 'off 69'
e2e_recorded 30
e2e_probe tones tones onset+0.3 onset+1.2 440 110
e2e_check "$(e2e_value "$E2E_WORK/tones.txt" tone440) > 0.001" "the note is not heard"
e2e_log "pass: waited, then played from keys:out"
