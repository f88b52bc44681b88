#!/usr/bin/env bash
# The JACK server goes while a chord is held and comes back under the same
# name with a source: the piece says both, keeps its window, and plays the
# new source's notes on the new server; the old chord is not held.
source "$(dirname "$0")/lib.sh"
e2e_play_from_keys "$@"
err=$E2E_WORK/piece.err

e2e_send keys 'on 60 90' 'on 62 90' 'on 64 90' 'on 65 90' 'on 67 90' 'on 69 90' 'on 71 90' 'wait 1'
sleep 1
e2e_stop_jack
e2e_kill_sender keys
e2e_wait_until 10 grep -qx 'arborvance: the sound server went away: every note released; waiting for it to come back' "$err" ||
  e2e_fail "no line about the sound server that went away"
e2e_gone "$E2E_PID_piece" && e2e_fail "the piece ended with its server"

e2e_restart_jack
e2e_start_sender keys keys out
e2e_wait_until 15 grep -qx 'arborvance: the sound server is back: the stream runs again' "$err" ||
  e2e_fail "no line about the sound server that came back"
e2e_wait_until 15 e2e_connected keys:out "$E2E_MIDI_IN" || e2e_fail "the piece does not listen to keys:out again"
e2e_wait_until 10 e2e_has_port "$E2E_OUT_L" || e2e_fail "the piece's output is not on the new server"
grep -qx 'arborvance: listening to the MIDI source keys:out again' "$err" || e2e_fail "no line about the source"

# The chord was released when the server went, and the release reaches the
# voices with the first buffer of the new stream: what is left of it fades
# as any release does. Then a new note.
e2e_record "$E2E_WORK/out.wav" 6 "$E2E_OUT_L" "$E2E_OUT_R"
e2e_send keys 'wait 4' 'on 81 100' 'wait 1.5' 'off 81'
e2e_recorded 30
e2e_probe early rms 0 0.8
e2e_probe late rms 3 3.8
e2e_probe tones tones 4.3 5.3 880 220
early=$(e2e_value "$E2E_WORK/early.txt" rms0)
late=$(e2e_value "$E2E_WORK/late.txt" rms0)
e2e_check "$late < 0.3 * $early || $early < 0.001" "the old chord still sounds on the new server"
e2e_check "$(e2e_value "$E2E_WORK/tones.txt" tone880) > 0.001" "the new note is not heard on the new server"
e2e_log "pass: gone and back; the old chord from $early to $late; the new note heard"
