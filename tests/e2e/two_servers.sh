#!/usr/bin/env bash
# Two pieces started at the same instant, each on a JACK server of its own:
# both play. JACK names the sockets a server notifies its clients through
# after the client alone, so two probe clients of one name, opened at once
# on two servers, can meet there, and one server then refuses its client.
# Each repetition starts both pieces together, records each server's
# output, and hears note 69 at 440 Hz on both.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/midi_file_writer.sh"
e2e_args "$@"
work=$E2E_WORK
servers=(arbor_e2e_one arbor_e2e_two)
for server in "${servers[@]}"; do
  E2E_LOGS+=("$work/$server.log")
  jackd -n "$server" --no-realtime -d dummy -r 44100 -p 512 >"$work/$server.log" 2>&1 &
  E2E_SERVER_PIDS+=($!)
  e2e_wait_until 10 eval "JACK_DEFAULT_SERVER=$server e2e_has_port system:playback_1" ||
    e2e_fail "the JACK server $server did not start"
done
# The servers are ended by the cleanup once their clients are gone.
export JACK_DEFAULT_SERVER=${servers[0]}
e2e_start_x
midi_file 0 480 "$work/held.mid" "$(midi_track 0 '90 45 64' 864 '80 45 00' 96 'ff 2f 00')"

# ready NAME: the piece's stream runs.
ready() {
  local pid="E2E_PID_$1"
  e2e_gone "${!pid}" && e2e_fail "$1: the piece ended early (see $1.err)"
  grep -q '^stream latency: ' "$work/$1.out"
}

for run in 1 2 3 4; do
  # Both at once, before either has opened anything.
  for server in "${servers[@]}"; do
    JACK_DEFAULT_SERVER=$server e2e_start_program "${server}_$run" "$E2E_SOUNDS" \
      env --default-signal=INT "$E2E_PIECE" --midi-file "$work/held.mid" --loop
  done
  for server in "${servers[@]}"; do
    e2e_wait_until 30 ready "${server}_$run" || e2e_fail "run $run: the piece on $server did not start its stream"
  done
  recorders=()
  for server in "${servers[@]}"; do
    export JACK_DEFAULT_SERVER=$server
    e2e_record "$work/${server}_$run.wav" 2 "$E2E_OUT_L"
    recorders+=("$E2E_REC_PID")
  done
  for ((k = 0; k < ${#servers[@]}; k++)); do
    E2E_REC_PID=${recorders[k]} E2E_REC_FILE=$work/${servers[k]}_$run.wav
    e2e_recorded 20
  done
  for server in "${servers[@]}"; do
    pid="E2E_PID_${server}_$run"
    kill -INT "${!pid}"
    e2e_wait_exit "${!pid}" 10
    "$E2E_PROBE" "$work/${server}_$run.wav" partial 0.2 1.8 440 >"$work/${server}_$run.pitch" ||
      e2e_fail "run $run: nothing heard from the piece on $server"
    frequency=$(e2e_value "$work/${server}_$run.pitch" partial440)
    e2e_log "run $run, $server: note 69 at $frequency Hz"
    e2e_check "$frequency > 438.7 && $frequency < 441.3" "run $run: the piece on $server does not play note 69 at 440 Hz"
  done
done
export JACK_DEFAULT_SERVER=${servers[0]}
e2e_log "pass: two pieces started together on two JACK servers both play, 4 times of 4"
