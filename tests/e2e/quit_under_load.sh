#!/usr/bin/env bash
# "q" while a MIDI flood plays into the piece, run after run: the piece ends
# with status 1 every time, never by a signal, and no sanitizer speaks up;
# what it plays, recorded over every run, never leaves full scale.
# The servers, the flood and the recorder stay up across the runs; only the
# piece starts over, and it opens the flooding source each time it starts.
#   quit_under_load.sh PIECE SENDER PROBE SOUNDS_DIR [RUNS [RATE [SEED]]]
# RUNS defaults to 50, RATE (messages a second) to 800, SEED to 1. The same
# seed gives the same flood and the same moments for "q".
source "$(dirname "$0")/lib.sh"
e2e_args "$@"
runs=${5:-50} rate=${6:-800} seed=${7:-1}
RANDOM=$seed
e2e_start_jack
e2e_start_x
e2e_start_sender keys keys out
# Longer than any run of this script: the sender is ended with it.
e2e_send keys "flood $rate 100000 $seed"
e2e_start_recorder "$E2E_WORK/out.wav" 0 2

base_logs=("${E2E_LOGS[@]}")
base_pids=${#E2E_PIDS[@]}
sender=$E2E_SENDER_PID_keys
declare -A statuses=()
started=$SECONDS

piece_ready() {
  e2e_gone "$E2E_PID_piece" && e2e_fail "run $run: the piece ended early"
  grep -q '^stream latency: ' "$E2E_WORK/piece.out" &&
    e2e_connected keys:out "$E2E_MIDI_IN" &&
    e2e_window_shown
}
# The next piece takes the same client names: the last one must be gone.
piece_ports_gone() { ! e2e_jack_lsp 2>/dev/null | grep -q -e '^RtApiJack:' -e '^RtMidi Input Client'; }

for ((run = 1; run <= runs; run++)); do
  E2E_LOGS=("${base_logs[@]}")
  e2e_wait_until 20 piece_ports_gone || e2e_fail "run $run: the last piece's ports are still there"
  e2e_start_program piece "$E2E_SOUNDS" "$E2E_PIECE"
  e2e_wait_until 30 piece_ready || e2e_fail "run $run: the piece did not start"
  e2e_connect_recorder "$E2E_OUT_L" "$E2E_OUT_R"
  delay=$(awk -v r=$((RANDOM % 1501)) 'BEGIN { printf "%.3f", 0.5 + r / 1000 }')
  sleep "$delay"
  e2e_find_window
  xdotool key --window "$E2E_WINDOW" q 2>/dev/null
  e2e_wait_exit "$E2E_PID_piece" 10
  E2E_PIDS=("${E2E_PIDS[@]:0:base_pids}")
  statuses[$E2E_STATUS]=$((${statuses[$E2E_STATUS]:-0} + 1))
  ((E2E_STATUS < 128)) || e2e_fail "run $run: \"q\" after $delay s: ended by signal $((E2E_STATUS - 128))"
  grep -Eq "$E2E_SANITIZER_REPORTS" "$E2E_WORK/piece.err" &&
    e2e_fail "run $run: a sanitizer report: $(grep -Em1 "$E2E_SANITIZER_REPORTS" "$E2E_WORK/piece.err")"
  [ "$E2E_STATUS" -eq 1 ] || e2e_fail "run $run: \"q\" after $delay s: exit status $E2E_STATUS, not 1"
  e2e_gone "$sender" && e2e_fail "run $run: the flooding sender ended"
done

e2e_stop_recording

summary=""
for s in "${!statuses[@]}"; do summary+=" status $s: ${statuses[$s]} runs;"; done
e2e_log "pass: $runs runs of \"q\" under a flood of $rate messages a second (seed $seed):$summary $((SECONDS - started)) s, peak $(e2e_value "$E2E_RANGE" peak)"
