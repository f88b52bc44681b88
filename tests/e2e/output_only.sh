#!/usr/bin/env bash
# A sound server whose device has outputs and no inputs, like an HDMI
# projector: the duplex stream cannot open, the piece says so in one line
# and plays through the output alone.
source "$(dirname "$0")/lib.sh"
export E2E_JACK_CAPTURE=0
e2e_play_from_keys "$@"

line=$(grep '^arborvance: no duplex stream (.*): playing through the output alone$' "$E2E_WORK/piece.err")
[ -n "$line" ] || e2e_fail "no line about playing through the output alone"
[ "$(grep -c 'output alone' "$E2E_WORK/piece.err")" -eq 1 ] || e2e_fail "the line is repeated"

e2e_record "$E2E_WORK/out.wav" 3 "$E2E_OUT_L" "$E2E_OUT_R"
e2e_send keys 'wait 0.5' 'on 69 64' 'wait 1.5' 'off 69'
e2e_recorded 30
e2e_probe tones tones onset+0.3 onset+1.2 440 110
e2e_check "$(e2e_value "$E2E_WORK/tones.txt" tone440) > 0.001" "the note is not heard"
e2e_log "pass: $line"
