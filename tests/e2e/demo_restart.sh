#!/usr/bin/env bash
# The unattended recipe (arborvance-demo, then the piece) across a JACK
# restart: the demo performer follows its server away and back, the piece
# says once that no source is there yet, and within 5 s of the new server
# both play again: the piece listens to the demo's port and sounds.
#   demo_restart.sh PIECE SENDER PROBE SOUNDS_DIR
source "$(dirname "$0")/lib.sh"
e2e_args "$@"
demo=$(dirname "$E2E_PIECE")/arborvance-demo
demo_port='ARBORVANCE demo:ARBORVANCE demo out'
e2e_start_jack
e2e_start_x
e2e_start_program demo "$E2E_WORK" "$demo"
e2e_wait_until 10 e2e_has_port "$demo_port" || e2e_fail "the demo performer's port did not appear"
e2e_start_piece "$demo_port"
err=$E2E_WORK/piece.err
# Played for a while first: its watcher's first look waits for the witness
# of its hearing, which starts once the input is open.
e2e_wait_until 10 e2e_connected "$demo_port" 'ARBORVANCE witness:in' || e2e_fail "the witness does not listen to the demo"

e2e_stop_jack
e2e_wait_until 10 grep -qx 'arborvance: the sound server went away: every note released; waiting for it to come back' "$err" ||
  e2e_fail "no line about the sound server that went away"
e2e_wait_until 10 grep -qx 'arborvance-demo: the sound server went away: waiting for it to come back' "$E2E_WORK/demo.err" ||
  e2e_fail "the demo performer did not see its server go"
e2e_gone "$E2E_PID_demo" && e2e_fail "the demo performer ended with its server"

e2e_restart_jack
back=${EPOCHREALTIME/[.,]/}
e2e_wait_until 5 e2e_connected "$demo_port" "$E2E_MIDI_IN" || e2e_fail "the piece does not listen to the demo within 5 s"
listening=$(((${EPOCHREALTIME/[.,]/} - back) / 1000))
grep -qx 'arborvance-demo: the sound server is back: playing on "ARBORVANCE demo out" again' "$E2E_WORK/demo.err" ||
  e2e_fail "no line from the demo performer about its server"
# Said at most once, and only if the piece was back before the demo.
(($(grep -cx 'arborvance: no MIDI source on the sound server yet: waiting for one' "$err") <= 1)) ||
  e2e_fail "the line about no source is repeated"
e2e_record "$E2E_WORK/out.wav" 4 "$E2E_OUT_L" "$E2E_OUT_R"
e2e_recorded 30
e2e_probe level rms 0 4
level=$(e2e_value "$E2E_WORK/level.txt" rms0)
e2e_check "$level > 0.001" "the piece is silent on the new server"
e2e_quit 20
e2e_log "pass: the piece listened to the demo again $listening ms after the server came back; rms $level"
