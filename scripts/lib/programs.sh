# Programs started beside the private servers of scripts/lib/servers.sh
# (sourced first): the piece, the demo performer, the MIDI sender and a
# recorder of JACK ports, each ended with the servers when the sourcing
# script exits. Sourced, not run, by ./play, scripts/, bench/ and
# tests/e2e/lib.sh.
#
# Pids and descriptors are kept in variables named after the program:
# ${ARBOR_VARS}_PID_<NAME>, ${ARBOR_VARS}_SENDER_FD_<NAME> (ARBOR_VARS is
# ARBOR unless set before sourcing). ARBOR_PIECE, ARBOR_SOUNDS (the folder
# the piece runs in) and ARBOR_SENDER name the programs.

ARBOR_VARS=${ARBOR_VARS:-ARBOR}

# The piece's own ports in the JACK graph.
ARBOR_MIDI_IN='RtMidi Input Client:RtMidi Input'
ARBOR_OUT_L='RtApiJack:outport 0'
ARBOR_OUT_R='RtApiJack:outport 1'

# What a sanitizer writes when it finds a fault.
ARBOR_SANITIZER_REPORTS='ERROR: AddressSanitizer|WARNING: ThreadSanitizer|runtime error:|ERROR: LeakSanitizer'

process_gone() { ! kill -0 "$1" 2>/dev/null; }

# start_program NAME DIR COMMAND...: runs COMMAND in DIR; its output goes
# to $ARBOR_TMP/NAME.out and NAME.err, its pid to ${ARBOR_VARS}_PID_<NAME>.
start_program() {
  local name=$1 dir=$2
  shift 2
  ARBOR_LOGS+=("$ARBOR_TMP/$name.out" "$ARBOR_TMP/$name.err")
  (cd "$dir" && exec "$@") >"$ARBOR_TMP/$name.out" 2>"$ARBOR_TMP/$name.err" &
  ARBOR_PIDS+=($!)
  printf -v "${ARBOR_VARS}_PID_$name" '%s' "$!"
}

# pid_of NAME: the pid of the program started as NAME.
pid_of() { local var="${ARBOR_VARS}_PID_$1"; printf '%s' "${!var}"; }

# wait_exit PID SECONDS: waits for the program to end; its status goes to
# ARBOR_STATUS. Fails when it is still running after SECONDS.
wait_exit() {
  local pid=$1
  wait_until "$2" process_gone "$pid" || servers_fail "process $pid still running after $2 s"
  ARBOR_STATUS=0
  wait "$pid" || ARBOR_STATUS=$?
}

# start_demo ARGS...: the demo performer, once its MIDI port can be seen.
start_demo() {
  "$ARBOR_BUILD/arborvance-demo" "$@" >"$ARBOR_TMP/demo.log" 2>&1 &
  ARBOR_PIDS+=($!)
  wait_until 10 "$ARBOR_BUILD/arborvance-probe" midi 2>/dev/null ||
    servers_fail "the demo performer could not open a MIDI port"
}

# start_sender NAME CLIENT PORT: a MIDI source CLIENT:PORT, fed through the
# file descriptor stored in ${ARBOR_VARS}_SENDER_FD_<NAME> (see send_to).
start_sender() {
  local name=$1 client=$2 port=$3 fifo="$ARBOR_TMP/$1.fifo" fd
  rm -f "$fifo"
  mkfifo "$fifo"
  ARBOR_LOGS+=("$ARBOR_TMP/$name.log")
  "$ARBOR_SENDER" --client "$client" --port "$port" <"$fifo" >>"$ARBOR_TMP/$name.log" 2>&1 &
  ARBOR_PIDS+=($!)
  printf -v "${ARBOR_VARS}_SENDER_PID_$name" '%s' "$!"
  exec {fd}>"$fifo"
  ARBOR_FDS+=("$fd")
  printf -v "${ARBOR_VARS}_SENDER_FD_$name" '%s' "$fd"
  wait_until 10 jack_port_exists "$client:$port" || servers_fail "the sender $client:$port did not appear"
}

# stop_sender NAME CLIENT PORT: ends the sender NAME, even in the middle of
# a flood, and waits until its source has left the graph.
stop_sender() {
  local fdvar="${ARBOR_VARS}_SENDER_FD_$1" pidvar="${ARBOR_VARS}_SENDER_PID_$1"
  eval "exec ${!fdvar}>&-"
  end_process "${!pidvar}" 5
  wait_until 10 jack_port_gone "$2:$3" || servers_fail "the sender $2:$3 did not go"
}

# kill_sender NAME: the source goes at once, as an unplugged keyboard does;
# start_sender with the same arguments brings it back.
kill_sender() {
  local pidvar="${ARBOR_VARS}_SENDER_PID_$1"
  kill -KILL "${!pidvar}" 2>/dev/null
  wait "${!pidvar}" 2>/dev/null
  return 0
}

# send_to NAME LINE...: script lines for the sender NAME.
send_to() {
  local fdvar="${ARBOR_VARS}_SENDER_FD_$1"
  shift
  printf '%s\n' "$@" >&"${!fdvar}"
}

# start_piece SOURCE [OPTION...]: starts ARBOR_PIECE in ARBOR_SOUNDS with
# the options, with the MIDI sources already there; returns once its audio
# stream runs and its MIDI input listens to SOURCE. A script's background
# job starts with SIGINT ignored; the piece is given it back, as from a
# terminal.
start_piece() {
  ARBOR_SOURCE=$1
  shift
  start_program piece "$ARBOR_SOUNDS" env --default-signal=INT "$ARBOR_PIECE" "$@"
  wait_until 30 piece_started || servers_fail "the piece did not start its stream"
}
# piece_started: the piece started as "piece" has said its stream's
# latency, which it does after opening its audio and MIDI clients, listens
# to ARBOR_SOURCE and has its outputs; fails the script if it ended.
piece_started() {
  process_gone "$(pid_of piece)" && servers_fail "the piece ended early"
  grep -q '^stream latency: ' "$ARBOR_TMP/piece.out" &&
    jack_connected "$ARBOR_SOURCE" "$ARBOR_MIDI_IN" &&
    jack_port_exists "$ARBOR_OUT_L" && jack_port_exists "$ARBOR_OUT_R"
}

# find_window: the piece's window, into ARBOR_WINDOW, once it is shown.
find_window() {
  wait_until 10 window_shown || servers_fail "no window titled ARBORVANCE"
  ARBOR_WINDOW=$(xdotool search --name '^ARBORVANCE$' 2>/dev/null | head -n 1)
  [ -n "$ARBOR_WINDOW" ] || servers_fail "the window titled ARBORVANCE went away"
}
window_shown() { xdotool search --name '^ARBORVANCE$' >/dev/null 2>&1; }

# quit_piece SECONDS: "q" in the piece's window; the piece must end with
# status 1 within SECONDS.
quit_piece() {
  find_window
  xdotool key --window "$ARBOR_WINDOW" q 2>/dev/null
  wait_exit "$(pid_of piece)" "$1"
  [ "$ARBOR_STATUS" -eq 1 ] || servers_fail "\"q\" ended the piece with status $ARBOR_STATUS, not 1"
}

# record_ports FILE SECONDS PORT...: records the JACK ports in the
# background and returns once the recorder listens to all of them; its pid
# goes to ARBOR_REC_PID. SECONDS 0 records until end_recording. The samples
# are kept as the piece makes them (32-bit float): a 16-bit recording would
# fold anything beyond full scale back into range.
record_ports() {
  local file=$1 seconds=$2
  shift 2
  start_recorder "$file" "$seconds" $#
  connect_recorder "$@"
}

# start_recorder FILE SECONDS CHANNELS: the recorder of record_ports, with
# nothing connected to it yet.
ARBOR_RECORDER=arbor_rec
start_recorder() {
  local length=()
  if (($2 > 0)); then length=(-t "$2"); fi
  ARBOR_REC_FILE=$1
  ARBOR_LOGS+=("$ARBOR_TMP/recorder.log")
  ffmpeg -hide_banner -nostdin -loglevel error -f jack -channels "$3" -i "$ARBOR_RECORDER" "${length[@]}" \
    -c:a pcm_f32le -y "$1" >"$ARBOR_TMP/recorder.log" 2>&1 &
  ARBOR_REC_PID=$!
  ARBOR_PIDS+=($!)
  wait_until 10 jack_port_exists "$ARBOR_RECORDER:input_$3" || servers_fail "the recorder did not start"
}

# connect_recorder PORT...: connects the ports to the running recorder, in
# order (a piece started again has new ports of the same names).
connect_recorder() {
  local port i=1
  for port in "$@"; do
    jack_connected "$port" "$ARBOR_RECORDER:input_$i" ||
      timeout 5 jack_connect "$port" "$ARBOR_RECORDER:input_$i" 2>/dev/null || true
    wait_until 10 jack_connected "$port" "$ARBOR_RECORDER:input_$i" ||
      servers_fail "the recorder did not connect to $port"
    i=$((i + 1))
  done
}

# end_recording: the recorder writes out what it holds when it is
# interrupted; returns once it has.
end_recording() {
  kill -INT "$ARBOR_REC_PID" 2>/dev/null || true
  wait_exit "$ARBOR_REC_PID" 20
}
