#!/usr/bin/env bash
# The line a start script waits for before it connects the piece's ports:
# once it is printed, the outputs connect at the first try, with no retry,
# start after start (JACK lists ports before their client is active, and
# refuses to connect those: "Cannot connect ports owned by inactive
# clients"). The line comes once per start, after the MIDI input listens.
source "$(dirname "$0")/lib.sh"
e2e_args "$@"
e2e_start_jack
e2e_start_x
e2e_start_sender keys keys out
e2e_start_recorder "$E2E_WORK/out.wav" 0 2
ready='arborvance: ready: the piece'"'"'s ports can be connected'
STARTS=${E2E_READY_STARTS:-4}
for ((run = 1; run <= STARTS; run++)); do
  e2e_start_program "piece$run" "$E2E_SOUNDS" env --default-signal=INT "$E2E_PIECE"
  pid_var=E2E_PID_piece$run
  err=$E2E_WORK/piece$run.err
  e2e_wait_until 30 grep -qxF "$ready" "$err" || e2e_fail "start $run: no line saying the ports can be connected"
  for i in 1 2; do
    port="RtApiJack:outport $((i - 1))"
    timeout 5 jack_connect "$port" "$E2E_RECORDER:input_$i" >"$E2E_WORK/connect$run.log" 2>&1 ||
      e2e_fail "start $run: $port refused at the first try: $(tr '\n' ' ' <"$E2E_WORK/connect$run.log")"
  done
  e2e_connected keys:out "$E2E_MIDI_IN" || e2e_fail "start $run: the MIDI input does not listen yet"
  [ "$(grep -cxF "$ready" "$err")" -eq 1 ] || e2e_fail "start $run: the line is repeated"
  E2E_PID_piece=${!pid_var}
  e2e_quit 20
done
e2e_end_recording
e2e_log "pass: $STARTS starts, both outputs connected at the first try after the line"
