#!/usr/bin/env bash
# The piece's hearing under what start scripts do to JACK.
#   hearing_soak.sh [STARTS [WEDGE_RUNS [BUILD_DIR]]]
# STARTS (60 unless given): the piece started while a script polls
# `jack_lsp` every 0.1 s until the piece says its ports can be connected;
# then six notes, each of its own pitch, one every half second, recorded.
# The first note heard tells how long the input was deaf from the first
# note (under 0.5 s when it is the first, under 2.5 s when it is the fifth);
# a start none of whose notes is heard is deaf. The lines saying the input
# was deaf and opened again are counted.
# WEDGE_RUNS (20 unless given): two sources, alpha and beta, the piece
# started with --midi BET while `jack_lsp` is polled every 0.1 s until its
# output ports are listed: a run is wedged when they are not listed within
# 20 s or a `jack_lsp` takes more than 5 s; the lines the piece writes about
# the server are kept.
# Each start waits until the last piece's clients have left the graph;
# with ARBOR_SOAK_BACK_TO_BACK=1 it follows the last piece's end at once, as
# a script that starts the piece again does.
# With ARBOR_SOAK_NO_WITNESS=1 the piece runs from a folder of its own
# without arborvance-witness beside it: the same runs with no watch on its
# hearing, to compare.
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
source "$root/tests/e2e/lib.sh"
starts=${1:-60}
wedge_runs=${2:-20}
build=$(realpath -- "${3:-${ARBOR_BUILD:-$root/build}}")
[[ $starts =~ ^[0-9]+$ && $wedge_runs =~ ^[0-9]+$ ]] ||
  { e2e_log "usage: $0 [STARTS [WEDGE_RUNS [BUILD_DIR]]]"; exit 2; }
piece=$build/arborvance
if [ -n "${ARBOR_SOAK_NO_WITNESS:-}" ]; then
  mkdir -p "$E2E_WORK/alone"
  cp "$piece" "$E2E_WORK/alone/arborvance"
  piece=$E2E_WORK/alone/arborvance
fi
e2e_args "$piece" "$build/tools/midi_sender/arbor_midi_send" "$build/tests/e2e/wav_probe" "$build/stage/sounds"
e2e_start_jack
e2e_start_x
ready="arborvance: ready: the piece's ports can be connected"
deaf_line='hears nothing from'

# poll_until FILE: jack_lsp every 0.1 s until FILE exists; each call's
# length in ms, one a line, to FILE.lsp.
poll_until() {
  local stop=$1 started
  while [ ! -e "$stop" ]; do
    started=${EPOCHREALTIME/[.,]/}
    timeout 600 jack_lsp >/dev/null 2>&1
    echo $(((${EPOCHREALTIME/[.,]/} - started) / 1000)) >>"$stop.lsp"
    sleep 0.1
  done
}
longest_lsp() { sort -n "$1" 2>/dev/null | tail -n 1; }

freq() { awk -v n="$1" 'BEGIN { printf "%.2f", 440 * 2 ^ ((n - 69) / 12) }'; }
notes=() freqs=()
for k in 0 1 2 3 4 5; do
  notes+=("on $((50 + 2 * k)) 100" 'wait 0.4' "off $((50 + 2 * k))" 'wait 0.1')
  freqs+=("$(freq $((50 + 2 * k)))")
done

# piece_clients_gone: the last piece's clients have left the graph.
piece_clients_gone() { ! e2e_jack_lsp 2>/dev/null | grep -qE '^(RtApiJack|RtMidi Input Client|ARBORVANCE)'; }
# end_piece: "q", or SIGKILL when it does not end (a wedged server can hold
# its way out).
end_piece() {
  e2e_find_window 2>/dev/null && xdotool key --window "$E2E_WINDOW" q 2>/dev/null
  e2e_wait_until 20 e2e_gone "$E2E_PID_piece" || { kill -KILL "$E2E_PID_piece"; quits_killed=$((quits_killed + 1)); }
  wait "$E2E_PID_piece" 2>/dev/null
}
# server_again: a wedged server is ended and started anew, with the source.
server_again() {
  e2e_end "$ARBOR_JACK_PID" 5
  e2e_restart_jack
  e2e_start_sender keys keys out
}

e2e_start_sender keys keys out
deaf=0 mended=0 late=0 stopped=0 hung=0 quits_killed=0 firsts=()
for ((run = 1; run <= starts; run++)); do
  [ -n "${ARBOR_SOAK_BACK_TO_BACK:-}" ] || e2e_wait_until 15 piece_clients_gone ||
    e2e_log "start $run: the last piece's clients are still there"
  stop=$E2E_WORK/start$run.stop
  poll_until "$stop" &
  poller=$!
  E2E_PIDS+=("$poller")
  e2e_start_program "start$run" "$E2E_SOUNDS" env --default-signal=INT "$E2E_PIECE"
  pid_var=E2E_PID_start$run
  E2E_PID_piece=${!pid_var}
  err=$E2E_WORK/start$run.err
  if ! e2e_wait_until 60 grep -qxF "$ready" "$err"; then
    touch "$stop"
    wait "$poller"
    hung=$((hung + 1))
    e2e_log "start $run: HUNG before it was ready, its last line: $(grep -v "^$" "$err" | tail -n 1); the server: $(grep -m1 'not finished' "$E2E_WORK/jackd.log"); longest jack_lsp $(longest_lsp "$stop.lsp") ms"
    kill -KILL "$E2E_PID_piece"
    wait "$E2E_PID_piece" 2>/dev/null
    server_again
    continue
  fi
  touch "$stop"
  wait "$poller"
  e2e_wait_until 10 e2e_connected keys:out "$E2E_MIDI_IN" || e2e_log "start $run: the input is not connected"
  wav=$E2E_WORK/start$run.wav
  ffmpeg -hide_banner -nostdin -loglevel error -f jack -channels 2 -i "$E2E_RECORDER" -t 4 -c:a pcm_f32le -y "$wav" \
    >"$E2E_WORK/recorder$run.log" 2>&1 &
  recorder=$!
  linked=0
  if e2e_wait_until 10 e2e_has_port "$E2E_RECORDER:input_2" &&
    timeout 5 jack_connect "$E2E_OUT_L" "$E2E_RECORDER:input_1" 2>/dev/null &&
    timeout 5 jack_connect "$E2E_OUT_R" "$E2E_RECORDER:input_2" 2>/dev/null; then
    linked=1
  fi
  e2e_send keys "${notes[@]}"
  e2e_wait_until 30 e2e_gone "$recorder" || kill -KILL "$recorder"
  wait "$recorder" 2>/dev/null
  first=none
  if ((linked)) && [ -s "$wav" ] && [ "$("$E2E_PROBE" "$wav" onset 2>/dev/null)" != -1 ] &&
    "$E2E_PROBE" "$wav" tones onset+0.05 onset+0.35 "${freqs[@]}" >"$E2E_WORK/first$run.txt" 2>/dev/null; then
    first=$(awk '$1 ~ /^tone/ { if ($2 > best) { best = $2; k = n + 0 } n++ } END { print k }' "$E2E_WORK/first$run.txt")
  fi
  lines=$(grep -c "$deaf_line" "$err")
  if ((!linked)); then
    stopped=$((stopped + 1))
    e2e_log "start $run: GRAPH STOPPED (the recorder could not be connected); the server: $(grep -m1 'not finished' "$E2E_WORK/jackd.log"); the piece: $(grep 'arborvance:' "$err" | tr '\n' ' ')"
  elif [ "$first" = none ]; then
    deaf=$((deaf + 1))
  elif ((first > 4)); then
    late=$((late + 1))
  fi
  ((lines > 0)) && mended=$((mended + 1))
  firsts+=("$first")
  e2e_log "start $run: first note heard: ${first/none/none of six} (0-based), deaf lines $lines, longest jack_lsp $(longest_lsp "$stop.lsp") ms"
  end_piece
  rm -f "$wav"
  if ((!linked)); then
    server_again
  fi
done
e2e_stop_sender keys keys out

e2e_start_sender alpha alpha out
e2e_start_sender beta beta out
wedged=0 slowest=0
for ((run = 1; run <= wedge_runs; run++)); do
  e2e_wait_until 15 piece_clients_gone || e2e_log "wedge run $run: the last piece's clients are still there"
  stop=$E2E_WORK/wedge$run.stop
  poll_until "$stop" &
  poller=$!
  E2E_PIDS+=("$poller")
  e2e_start_program "wedge$run" "$E2E_SOUNDS" env --default-signal=INT "$E2E_PIECE" --midi BET
  pid_var=E2E_PID_wedge$run
  E2E_PID_piece=${!pid_var}
  started=${EPOCHREALTIME/[.,]/}
  listed=1
  e2e_wait_until 20 e2e_has_port "$E2E_OUT_R" || listed=0
  appeared=$(((${EPOCHREALTIME/[.,]/} - started) / 1000))
  touch "$stop"
  wait "$poller"
  longest=$(longest_lsp "$stop.lsp")
  if ((listed == 0 || longest > 5000)); then
    wedged=$((wedged + 1))
    e2e_log "wedge run $run: WEDGED (ports listed: $listed, longest jack_lsp $longest ms): $(grep arborvance: "$E2E_WORK/wedge$run.err" | tr '\n' ' ')"
  fi
  ((appeared > slowest)) && slowest=$appeared
  e2e_log "wedge run $run: output ports listed after $appeared ms, longest jack_lsp $longest ms"
  e2e_wait_until 30 grep -qxF "$ready" "$E2E_WORK/wedge$run.err" || e2e_log "wedge run $run: the piece did not get ready"
  end_piece
  if ((listed == 0 || longest > 5000)); then
    server_again
    e2e_start_sender alpha alpha out
    e2e_start_sender beta beta out
  fi
done

e2e_log "starts: $starts; deaf for good: $deaf; first note heard after the fifth: $late; mended with the line: $mended; graph stopped: $stopped; hung before ready: $hung; killed at the end: $quits_killed"
e2e_log "first note heard, per start (0-based): ${firsts[*]}"
e2e_log "wedge runs: $wedge_runs; wedged: $wedged; output ports listed at the latest after $slowest ms"
((deaf == 0 && late == 0 && stopped == 0 && hung == 0 && wedged == 0))
