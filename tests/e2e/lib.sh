# Shared by the end-to-end scripts; sourced, not run.
#
# Gives each script a private JACK server (dummy driver, so no sound card is
# needed) and, when asked, a private X server; starts programs beside them,
# drives the MIDI sender through a pipe and records the piece's output.
# Everything started here is ended when the script exits.
#
# Waits are bounded polls: the scripts never rely on how long a step takes.

set -uo pipefail

# JACK keeps its sockets, semaphores and table of servers in /dev/shm under
# names of the clients alone ("RtApiJack", "RtMidi Input Client"), so two
# tests running at once would trip over each other there. Where the system
# allows it, each script therefore runs in a mount namespace of its own with
# a private /dev/shm.
if [ -z "${E2E_NAMESPACE:-}" ]; then
  if [ "$(id -u)" -eq 0 ]; then
    e2e_unshare=(unshare --mount --propagation private)
  else
    e2e_unshare=(unshare --map-root-user --mount)
  fi
  if "${e2e_unshare[@]}" true 2>/dev/null; then
    E2E_NAMESPACE=1 exec "${e2e_unshare[@]}" bash "$0" "$@"
  fi
  E2E_NAMESPACE=shared
fi
E2E_PRIVATE_SHM=""
if [ "$E2E_NAMESPACE" = 1 ] && mount -t tmpfs -o mode=1777,size=256m arbor_e2e_shm /dev/shm 2>/dev/null; then
  E2E_PRIVATE_SHM=1
fi
export E2E_NAMESPACE=shared  # programs started from here do not start over

E2E_WORK="$(mktemp -d "${TMPDIR:-/tmp}/arbor_e2e.XXXXXX")"
E2E_PIDS=()
E2E_SERVER_PIDS=()
E2E_FDS=()
E2E_LOGS=()

e2e_log() { printf 'e2e: %s\n' "$*" >&2; }

# Ends the started programs, newest first, then the servers. JACK gets time
# to close its clients: a server killed outright keeps its place in JACK's
# table of servers, which holds only a few.
e2e_cleanup() {
  local fd i
  for fd in "${E2E_FDS[@]}"; do eval "exec ${fd}>&-" 2>/dev/null; done
  for ((i = ${#E2E_PIDS[@]} - 1; i >= 0; i--)); do e2e_end "${E2E_PIDS[i]}" 5; done
  # The server must have let go of every client before it is asked to end.
  if [ ${#E2E_SERVER_PIDS[@]} -gt 0 ] && [ -n "${JACK_DEFAULT_SERVER:-}" ]; then
    e2e_wait_until 15 e2e_only_system_ports
  fi
  for ((i = ${#E2E_SERVER_PIDS[@]} - 1; i >= 0; i--)); do e2e_end "${E2E_SERVER_PIDS[i]}" 20; done
  if [ -z "${E2E_KEEP:-}" ]; then rm -rf "$E2E_WORK"; else e2e_log "kept $E2E_WORK"; fi
}

# e2e_end PID SECONDS: asks the process to end, and forces it after SECONDS.
e2e_end() {
  local pid=$1 tries=$(($2 * 10))
  kill -TERM "$pid" 2>/dev/null || { wait "$pid" 2>/dev/null; return 0; }
  while ((tries-- > 0)) && kill -0 "$pid" 2>/dev/null; do sleep 0.1; done
  kill -KILL "$pid" 2>/dev/null
  wait "$pid" 2>/dev/null
  [ -n "${E2E_KEEP:-}" ] && e2e_log "process $pid ended with status $? after $(($2 * 10 - tries - 1)) tenths"
  return 0
}
trap e2e_cleanup EXIT
trap 'exit 130' INT TERM

# Shows the logs of everything started, then fails the script.
e2e_fail() {
  local f
  e2e_log "FAIL: $*"
  for f in "${E2E_LOGS[@]}"; do
    [ -s "$f" ] || continue
    printf -- '----- %s\n' "${f#"$E2E_WORK"/}" >&2
    tail -n 40 "$f" >&2
  done
  exit 1
}

# e2e_wait_until SECONDS COMMAND...: polls COMMAND until it succeeds, for
# SECONDS of wall time however long each poll takes.
e2e_wait_until() {
  local deadline
  deadline=$((${EPOCHREALTIME/[.,]/} + $(awk -v s="$1" 'BEGIN { printf "%.0f", s * 1000000 }')))
  shift
  while :; do
    "$@" && return 0
    ((${EPOCHREALTIME/[.,]/} < deadline)) || return 1
    sleep 0.1
  done
}

# e2e_start_jack [PERIOD]: a JACK server of its own at E2E_JACK_RATE Hz
# (44100 unless set) with E2E_JACK_CHANNELS audio ports each way (the dummy
# driver's two unless set; 0 gives a server without any audio device). Without a
# private /dev/shm, servers take their names from a small pool, each held
# by a lock while in use: JACK's table holds only eight servers, and a name
# used again takes back the entry that a server of that name left behind.
# Waits for a free name when every one is taken.
E2E_JACK_SLOTS=6
e2e_start_jack() {
  local period=${1:-512} tries slot fd
  if [ -n "$E2E_PRIVATE_SHM" ]; then
    e2e_try_jack arbor_e2e "$period" || e2e_fail "no JACK server could be started"
    return 0
  fi
  for ((tries = 0; tries < 300; tries++)); do
    for ((slot = 0; slot < E2E_JACK_SLOTS; slot++)); do
      exec {fd}>>"${TMPDIR:-/tmp}/arbor_e2e_jack_$slot.lock" || continue
      if flock -n "$fd" && e2e_try_jack "arbor_e2e_$slot" "$period"; then
        E2E_FDS+=("$fd")
        return 0
      fi
      exec {fd}>&-
    done
    sleep 0.5
  done
  e2e_fail "no JACK server could be started"
}

# e2e_try_jack NAME PERIOD: starts the server; false if it gives up.
e2e_try_jack() {
  local pid channels=()
  [ -n "${E2E_JACK_CHANNELS:-}" ] && channels=(-C "$E2E_JACK_CHANNELS" -P "$E2E_JACK_CHANNELS")
  # E2E_JACK_CAPTURE alone: a device with outputs and that many inputs.
  [ -n "${E2E_JACK_CAPTURE:-}" ] && channels=(-C "$E2E_JACK_CAPTURE")
  E2E_LOGS+=("$E2E_WORK/jackd.log")
  jackd -n "$1" --no-realtime -d dummy -r "${E2E_JACK_RATE:-44100}" -p "$2" "${channels[@]}" \
    >"$E2E_WORK/jackd.log" 2>&1 &
  pid=$!
  export JACK_DEFAULT_SERVER=$1
  e2e_wait_until 10 e2e_jack_up "$pid"
  if ! e2e_jack_serves; then
    e2e_end "$pid" 20
    e2e_log "JACK server $1: $(grep -m1 -iE 'fail|error|too many' "$E2E_WORK/jackd.log")"
    return 1
  fi
  E2E_SERVER_PIDS+=("$pid")
  E2E_JACK_PID=$pid
}

# e2e_stop_jack: ends the JACK server under its clients' feet, as a
# desktop logging out does, and returns once it is gone.
e2e_stop_jack() {
  e2e_end "$E2E_JACK_PID" 20
}

# e2e_restart_jack: a JACK server again, under the name the last one had.
e2e_restart_jack() {
  e2e_try_jack "$JACK_DEFAULT_SERVER" 512 || e2e_fail "the JACK server could not be started again"
}
e2e_jack_up() { e2e_gone "$1" || e2e_jack_serves; }
e2e_jack_serves() {
  if [ "${E2E_JACK_CHANNELS:-2}" -eq 0 ]; then e2e_jack_lsp >/dev/null 2>&1; else e2e_has_port 'system:playback_1'; fi
}

# e2e_start_x: an X server of its own; Xvfb picks a free display itself.
# Its screen is E2E_SCREEN (WIDTHxHEIGHTxDEPTH), 1280x1024x24 unless set;
# its pid goes to E2E_X_PID.
e2e_start_x() {
  local number=""
  E2E_LOGS+=("$E2E_WORK/xvfb.log")
  : >"$E2E_WORK/display"
  Xvfb -displayfd 9 -screen 0 "${E2E_SCREEN:-1280x1024x24}" -nolisten tcp \
    9>"$E2E_WORK/display" >"$E2E_WORK/xvfb.log" 2>&1 &
  E2E_SERVER_PIDS+=($!)
  E2E_X_PID=$!
  e2e_wait_until 20 grep -q '[0-9]' "$E2E_WORK/display" || e2e_fail "Xvfb did not start"
  number=$(tr -dc '0-9' <"$E2E_WORK/display")
  export DISPLAY=":$number"
  # Software GL would take every core, and the audio thread runs without
  # real-time priority here: leave it room so its buffers come in time.
  export LP_NUM_THREADS=${LP_NUM_THREADS:-2}
}

# A JACK server that has stopped answering would hold jack_lsp, and every
# poll made with it, for good: each call gets a few seconds.
e2e_jack_lsp() { timeout 5 jack_lsp "$@"; }
e2e_only_system_ports() { ! e2e_jack_lsp 2>/dev/null | grep -qv '^system:'; }
e2e_has_port() { e2e_jack_lsp 2>/dev/null | grep -qxF -- "$1"; }

# e2e_connected A B: true once JACK port A is connected to port B.
e2e_connected() {
  e2e_jack_lsp -c 2>/dev/null | awk -v a="$1" -v b="$2" '
    /^   / { if (port == a && substr($0, 4) == b) found = 1; next }
    { port = $0 }
    END { exit !found }'
}

# e2e_start_sender NAME CLIENT PORT: a MIDI source CLIENT:PORT, fed through
# the file descriptor stored in E2E_SENDER_FD_<NAME>.
e2e_start_sender() {
  local name=$1 client=$2 port=$3 fifo="$E2E_WORK/$1.fifo" fd
  rm -f "$fifo"
  mkfifo "$fifo"
  E2E_LOGS+=("$E2E_WORK/$name.log")
  "$E2E_SENDER" --client "$client" --port "$port" <"$fifo" >>"$E2E_WORK/$name.log" 2>&1 &
  E2E_PIDS+=($!)
  printf -v "E2E_SENDER_PID_$name" '%s' "$!"
  exec {fd}>"$fifo"
  E2E_FDS+=("$fd")
  printf -v "E2E_SENDER_FD_$name" '%s' "$fd"
  e2e_wait_until 10 e2e_has_port "$client:$port" || e2e_fail "the sender $client:$port did not appear"
}

# e2e_stop_sender NAME CLIENT PORT: ends the sender NAME, even in the middle
# of a flood, and waits until its source has left the graph.
e2e_stop_sender() {
  local fdvar="E2E_SENDER_FD_$1" pidvar="E2E_SENDER_PID_$1"
  eval "exec ${!fdvar}>&-"
  e2e_end "${!pidvar}" 5
  e2e_wait_until 10 e2e_port_gone "$2:$3" || e2e_fail "the sender $2:$3 did not go"
}
e2e_port_gone() { ! e2e_has_port "$1"; }

# e2e_kill_sender NAME: the source goes at once, as an unplugged keyboard
# does; e2e_start_sender with the same arguments brings it back.
e2e_kill_sender() {
  local pidvar="E2E_SENDER_PID_$1"
  kill -KILL "${!pidvar}" 2>/dev/null
  wait "${!pidvar}" 2>/dev/null
  return 0
}

# e2e_send NAME LINE...: script lines for the sender NAME.
e2e_send() {
  local name=$1 fdvar="E2E_SENDER_FD_$1"
  shift
  printf '%s\n' "$@" >&"${!fdvar}"
}

# e2e_start_program NAME DIR COMMAND...: runs COMMAND in DIR; its output
# goes to $E2E_WORK/NAME.out and NAME.err, its pid to E2E_PID_<NAME>.
e2e_start_program() {
  local name=$1 dir=$2
  shift 2
  E2E_LOGS+=("$E2E_WORK/$name.out" "$E2E_WORK/$name.err")
  (cd "$dir" && exec "$@") >"$E2E_WORK/$name.out" 2>"$E2E_WORK/$name.err" &
  E2E_PIDS+=($!)
  printf -v "E2E_PID_$name" '%s' "$!"
}

# e2e_wait_exit PID SECONDS: waits for the program to end; its status goes
# to E2E_STATUS. Fails when it is still running after SECONDS.
e2e_wait_exit() {
  local pid=$1
  e2e_wait_until "$2" e2e_gone "$pid" || e2e_fail "process $pid still running after $2 s"
  wait "$pid"
  E2E_STATUS=$?
}
e2e_gone() { ! kill -0 "$1" 2>/dev/null; }

# e2e_record FILE SECONDS PORT...: records the ports in the background and
# returns once the recorder listens to all of them; the recorder's pid goes
# to E2E_REC_PID. SECONDS 0 records until e2e_stop_recording. The samples
# are kept as the piece makes them (32-bit float): a 16-bit recording would
# fold anything beyond full scale back into range.
e2e_record() {
  local file=$1 seconds=$2
  shift 2
  e2e_start_recorder "$file" "$seconds" $#
  e2e_connect_recorder "$@"
}

# e2e_start_recorder FILE SECONDS CHANNELS: the recorder of e2e_record, with
# nothing connected to it yet.
E2E_RECORDER=arbor_rec
e2e_start_recorder() {
  local length=()
  (($2 > 0)) && length=(-t "$2")
  E2E_REC_FILE=$1
  E2E_LOGS+=("$E2E_WORK/recorder.log")
  ffmpeg -hide_banner -nostdin -loglevel error -f jack -channels "$3" -i "$E2E_RECORDER" "${length[@]}" \
    -c:a pcm_f32le -y "$1" >"$E2E_WORK/recorder.log" 2>&1 &
  E2E_REC_PID=$!
  E2E_PIDS+=($!)
  e2e_wait_until 10 e2e_has_port "$E2E_RECORDER:input_$3" || e2e_fail "the recorder did not start"
}

# e2e_connect_recorder PORT...: connects the ports to the running recorder,
# in order (a piece started again has new ports of the same names).
e2e_connect_recorder() {
  local port i=1
  for port in "$@"; do
    e2e_connected "$port" "$E2E_RECORDER:input_$i" || timeout 5 jack_connect "$port" "$E2E_RECORDER:input_$i" 2>/dev/null
    e2e_wait_until 10 e2e_connected "$port" "$E2E_RECORDER:input_$i" ||
      e2e_fail "the recorder did not connect to $port"
    i=$((i + 1))
  done
}

# e2e_recorded SECONDS: waits for the recording of e2e_record to end by
# itself, then checks it (see e2e_check_range).
e2e_recorded() {
  e2e_wait_exit "$E2E_REC_PID" "$1"
  [ "$E2E_STATUS" -eq 0 ] || e2e_fail "the recorder failed"
  e2e_check_range "$E2E_REC_FILE"
}

# e2e_stop_recording: ends a recording made with SECONDS 0 and checks it.
e2e_stop_recording() {
  e2e_end_recording
  e2e_check_range "$E2E_REC_FILE"
}
# The recorder writes out what it holds when it is interrupted.
e2e_end_recording() {
  kill -INT "$E2E_REC_PID" 2>/dev/null
  e2e_wait_exit "$E2E_REC_PID" 20
}

# e2e_check_range FILE: fails on any sample that is not a finite number or
# lies beyond full scale (±1.0).
e2e_check_range() {
  e2e_in_range "$1" || e2e_fail "the output left full scale: $(tr '\n' ' ' <"$E2E_RANGE")"
}
# e2e_in_range FILE: true when it holds none; the probe's figures go to the
# test log and stay in the file E2E_RANGE.
e2e_in_range() {
  E2E_RANGE=$E2E_WORK/range_$(basename "$1" .wav).txt
  "$E2E_PROBE" "$1" range >"$E2E_RANGE" || e2e_fail "wav probe: cannot read $1"
  sed "s/^/  $(basename "$E2E_RANGE" .txt): /" "$E2E_RANGE" >&2
  [ "$(e2e_value "$E2E_RANGE" nonfinite)" = 0 ] && [ "$(e2e_value "$E2E_RANGE" over)" = 0 ]
}

# e2e_value FILE KEY: the value of a "key value" line of the wav probe.
e2e_value() { awk -v k="$2" '$1 == k { print $2 }' "$1"; }

# e2e_check "EXPRESSION" WHAT: an awk condition on numbers, or a failure.
e2e_check() { awk "BEGIN { exit !($1) }" || e2e_fail "$2 ($1)"; }

# e2e_args PIECE SENDER PROBE SOUNDS: the programs under test and the folder
# the piece runs in (it reads ./fill.wav and ../grassblades.tga from there).
e2e_args() {
  [ $# -ge 4 ] || { e2e_log "usage: $0 PIECE SENDER PROBE SOUNDS_DIR"; exit 2; }
  # Absolute, since the piece runs in another folder.
  E2E_PIECE=$(realpath -- "$1") E2E_SENDER=$(realpath -- "$2") E2E_PROBE=$(realpath -- "$3")
  E2E_SOUNDS=$(realpath -- "$4")
}

# The piece's own ports in the JACK graph.
E2E_MIDI_IN='RtMidi Input Client:RtMidi Input'
E2E_OUT_L='RtApiJack:outport 0'
E2E_OUT_R='RtApiJack:outport 1'

# e2e_start_piece SOURCE [OPTION...]: starts the piece with the options,
# with the MIDI sources already there; returns once its audio stream runs
# and its MIDI input listens to SOURCE. A script's background job starts
# with SIGINT ignored; the piece is given it back, as from a terminal.
e2e_start_piece() {
  E2E_SOURCE=$1
  shift
  e2e_start_program piece "$E2E_SOUNDS" env --default-signal=INT "$E2E_PIECE" "$@"
  e2e_wait_until 30 e2e_piece_ready || e2e_fail "the piece did not start its stream"
}
e2e_piece_ready() {
  e2e_gone "$E2E_PID_piece" && e2e_fail "the piece ended early"
  grep -q '^stream latency: ' "$E2E_WORK/piece.out" &&
    e2e_connected "$E2E_SOURCE" "$E2E_MIDI_IN" &&
    e2e_has_port "$E2E_OUT_L" && e2e_has_port "$E2E_OUT_R"
}

# e2e_probe NAME ARGS...: runs the wav probe on the recording, keeping its
# output in $E2E_WORK/NAME.txt and echoing it for the test log.
e2e_probe() {
  local name=$1
  shift
  "$E2E_PROBE" "$E2E_WORK/out.wav" "$@" >"$E2E_WORK/$name.txt" || e2e_fail "wav probe $*"
  sed "s/^/  $name: /" "$E2E_WORK/$name.txt" >&2
}

# e2e_check_440 TONES WHAT: fails with WHAT unless the wav probe's TONES
# output (of "tones ... 440 466.16") finds 440 Hz far above a semitone higher.
e2e_check_440() {
  e2e_check "$(e2e_value "$1" tone440) > 20 * $(e2e_value "$1" tone466.16)" "$2"
}

# e2e_note_69_at_440 WHAT: fails with WHAT unless note 69 in the recording
# sounds at 440 Hz.
e2e_note_69_at_440() {
  e2e_probe tone tones onset+0.3 onset+1.5 440 466.16
  e2e_check_440 "$E2E_WORK/tone.txt" "$1"
}

# e2e_next_note_heard WHAT: once the piece listens to keys:out again, a
# note played there is heard, or the test fails with WHAT.
e2e_next_note_heard() {
  e2e_wait_until 10 e2e_connected keys:out "$E2E_MIDI_IN" || e2e_fail "the piece does not listen to keys:out again"
  e2e_record "$E2E_WORK/out.wav" 3 "$E2E_OUT_L" "$E2E_OUT_R"
  e2e_send keys 'wait 1' 'on 81 100' 'wait 1.5' 'off 81'
  e2e_recorded 30
  e2e_probe again tones 1.3 2.3 880 220
  e2e_check "$(e2e_value "$E2E_WORK/again.txt" tone880) > 0.001" "$1"
}

# e2e_released NAME AFTER HELD: fails unless the recording's sound, AFTER
# seconds from its onset on, is released: 20 dB under HELD (an RMS) 2 s
# later and 40 dB under it 4 s later, the reverb's tail included. The
# piece's own note-offs get there in 1.6 s and 3.3 s: the reverb's tail
# starts 3.5 dB under the held level and falls 12 dB a second (T60 5 s).
# The levels go to NAME_20db and NAME_40db, for the test log.
e2e_released() {
  local name=$1 after=$2 held=$3 at20 at40 level20 level40
  at20=$(awk -v a="$after" 'BEGIN { print a + 2 }')
  at40=$(awk -v a="$after" 'BEGIN { print a + 4 }')
  e2e_probe "${name}_20db" rms "onset+$at20" "onset+$(awk -v a="$at20" 'BEGIN { print a + 0.1 }')"
  e2e_probe "${name}_40db" rms "onset+$at40" "onset+$(awk -v a="$at40" 'BEGIN { print a + 0.1 }')"
  level20=$(e2e_value "$E2E_WORK/${name}_20db.txt" rms0)
  level40=$(e2e_value "$E2E_WORK/${name}_40db.txt" rms0)
  e2e_check "$level20 <= 0.1 * $held" "$name: not 20 dB down 2 s after: rms $level20, $held held"
  e2e_check "$level40 <= 0.01 * $held" "$name: not 40 dB down 4 s after: rms $level40, $held held"
  E2E_RELEASED="$level20 2 s after, $level40 4 s after"
}

# What a sanitizer writes when it finds a fault.
E2E_SANITIZER_REPORTS='ERROR: AddressSanitizer|WARNING: ThreadSanitizer|runtime error:|ERROR: LeakSanitizer'

# e2e_no_sanitizer_report: fails, showing the reports, when the piece's
# standard error holds any. The piece ends without exit handlers, so its
# status says nothing of them.
e2e_no_sanitizer_report() {
  grep -Eq "$E2E_SANITIZER_REPORTS" "$E2E_WORK/piece.err" || return 0
  grep -E -A30 "$E2E_SANITIZER_REPORTS" "$E2E_WORK/piece.err" | head -n 120 >&2
  e2e_fail "the sanitizer reported $(grep -Ec "$E2E_SANITIZER_REPORTS" "$E2E_WORK/piece.err") fault(s)"
}

# e2e_play_from_keys PIECE SENDER PROBE SOUNDS [OPTION...]: both servers, a
# MIDI source "keys" (keys:out, fed with e2e_send keys) and the piece
# listening to it, started with the options.
e2e_play_from_keys() {
  e2e_args "$@"
  shift 4
  e2e_start_jack
  e2e_start_x
  e2e_start_sender keys keys out
  e2e_start_piece keys:out "$@"
}

# e2e_find_window: the piece's window, into E2E_WINDOW, once it is shown.
e2e_find_window() {
  e2e_wait_until 10 e2e_window_shown || e2e_fail "no window titled ARBORVANCE"
  E2E_WINDOW=$(xdotool search --name '^ARBORVANCE$' 2>/dev/null | head -n 1)
  [ -n "$E2E_WINDOW" ] || e2e_fail "the window titled ARBORVANCE went away"
}
e2e_window_shown() { xdotool search --name '^ARBORVANCE$' >/dev/null 2>&1; }

# e2e_quit SECONDS: "q" in the piece's window; the piece must end with
# status 1 within SECONDS.
e2e_quit() {
  e2e_find_window
  xdotool key --window "$E2E_WINDOW" q 2>/dev/null
  e2e_wait_exit "$E2E_PID_piece" "$1"
  [ "$E2E_STATUS" -eq 1 ] || e2e_fail "\"q\" ended the piece with status $E2E_STATUS, not 1"
}

# e2e_play_first_tree SECONDS: a note ended by note-off and one by velocity
# 0, then seven notes held until tree 0 is done (every depth step on the
# way switches a voice's granular layer; SECONDS bounds the wait), then
# their releases.
e2e_play_first_tree() {
  e2e_send keys 'on 69 64' 'wait 0.5' 'off 69' 'on 72 100' 'wait 0.3' 'on 72 0' 'wait 0.5'
  e2e_send keys 'on 60 90' 'on 62 90' 'on 64 90' 'on 65 90' 'on 67 90' 'on 69 90' 'on 71 90'
  e2e_wait_until "$1" grep -qx '0' "$E2E_WORK/piece.err" ||
    e2e_fail "tree 0 did not finish while seven notes were held"
  e2e_send keys 'off 60' 'off 62' 'off 64' 'wait 0.5' 'off 65' 'off 67' 'off 69' 'off 71' 'wait 0.5'
}

# e2e_start_busy N: N loops that keep a core busy each, until the script ends.
e2e_start_busy() {
  local i
  for ((i = 0; i < $1; i++)); do
    (while :; do :; done) &
    E2E_PIDS+=($!)
  done
}

# What the piece is started through by e2e_close_at (setarch for a
# ThreadSanitizer build); nothing unless set.
E2E_WRAP=()

# e2e_close_at SECONDS TAKE [OPTION...]: starts the piece recording to TAKE,
# with the options, without waiting for its stream; SECONDS after its window
# appears, asks the window to close as a window manager does (E2E_CLOSER, a
# program that takes the window's id), then judges the end. E2E_CLOSE_VERDICT
# is left empty when the piece ended through the stop path: status 1, the
# recording's line, a file whose header fits its data, no sanitizer report;
# otherwise it says what went wrong. A piece still running 30 s after the
# close has lost it: every thread's stack and the window thread's wait go
# to $E2E_WORK/stuck.txt (gdb), and the piece is ended. E2E_CLOSE_PLAYING
# says whether the stream had started when the close was sent.
e2e_close_at() {
  local seconds=$1 take=$2 pid status
  shift 2
  rm -f "$E2E_WORK/piece.out" "$E2E_WORK/piece.err" "$take"
  e2e_start_program piece "$E2E_SOUNDS" env --default-signal=INT "${E2E_WRAP[@]}" "$E2E_PIECE" --record "$take" "$@"
  pid=$E2E_PID_piece
  e2e_find_window
  sleep "$seconds"
  E2E_CLOSE_PLAYING=$(grep -q '^stream latency: ' "$E2E_WORK/piece.out" && echo playing || echo starting)
  "$E2E_CLOSER" "$E2E_WINDOW" || e2e_log "the close message could not be sent"
  E2E_CLOSE_VERDICT=""
  if ! e2e_wait_until 30 e2e_gone "$pid"; then
    e2e_dump_stuck "$pid" >"$E2E_WORK/stuck.txt" 2>&1
    kill -KILL "$pid"
    wait "$pid" 2>/dev/null
    E2E_CLOSE_VERDICT="the close was lost: still running 30 s after it"
  else
    wait "$pid"
    status=$?
    if [ "$status" -ne 1 ]; then
      E2E_CLOSE_VERDICT="status $status, not 1"
    elif ! grep -Eq "^Recorded [0-9.]+ s \([0-9]+ frames\) to $take, [0-9]+ frames dropped$" "$E2E_WORK/piece.err"; then
      E2E_CLOSE_VERDICT="the recording was not finished"
    elif ! "$E2E_PROBE" "$take" complete 2>/dev/null | grep -qx 'complete 1'; then
      E2E_CLOSE_VERDICT="the recording's header does not fit its data"
    elif grep -Eq "$E2E_SANITIZER_REPORTS" "$E2E_WORK/piece.err"; then
      E2E_CLOSE_VERDICT="the sanitizer reported a fault"
    fi
  fi
  # The next piece opens ports of the same names.
  e2e_wait_until 15 e2e_no_ports_but "$E2E_SOURCE" || e2e_log "the piece's ports stayed"
  [ -z "$E2E_CLOSE_VERDICT" ]
}
e2e_no_ports_but() { ! e2e_jack_lsp 2>/dev/null | grep -v '^system:' | grep -qvF -- "${1%%:*}:"; }

# e2e_dump_stuck PID: every thread's stack, the window thread's system call
# and, for a select, the time it asked to wait; the window library's state
# (its run state and first timer, read at their offsets in freeglut 3.4's
# fgState) and the events Xlib holds.
e2e_dump_stuck() {
  local pid=$1 call wait=()
  read -ra call <"/proc/$pid/syscall"
  [ -n "${call[5]:-}" ] && wait=(-ex "x/2gd ${call[5]}")
  echo "window thread's system call: ${call[*]}"
  gdb -p "$pid" -batch -nx -ex 'set pagination off' -ex 'thread apply all bt 25' \
    -ex 'print "run state (1: running), first timer:"' \
    -ex 'print *(int*)((char*)&fgState + 0xb8)' -ex 'print *(void**)((char*)&fgState + 0x48)' \
    -ex 'print "events queued in Xlib:"' -ex 'print (int) XEventsQueued(*(void**)&fgDisplay, 0)' \
    "${wait[@]}"
}
