# Shared by the end-to-end scripts; sourced, not run.
#
# Gives each script a private JACK server (dummy driver, so no sound card is
# needed) and, when asked, a private X server; starts programs beside them,
# drives the MIDI sender through a pipe and records the piece's output.
# Everything started here is ended when the script exits. The servers and
# the programs beside them are scripts/lib's, shared with ./play, scripts/
# and bench/; what follows names them as the end-to-end scripts call them.
#
# Waits are bounded polls: the scripts never rely on how long a step takes.

set -uo pipefail

ARBOR_NAME=e2e
ARBOR_VARS=E2E  # E2E_PID_<NAME>, E2E_SENDER_FD_<NAME>, E2E_SENDER_PID_<NAME>
source "$(dirname "${BASH_SOURCE[0]}")/../../scripts/lib/servers.sh"
source "$(dirname "${BASH_SOURCE[0]}")/../../scripts/lib/programs.sh"
# Each script runs with a private /dev/shm where the system allows it.
own_namespace "$@"

E2E_PRIVATE_SHM=$ARBOR_PRIVATE_SHM
E2E_WORK=$ARBOR_TMP
declare -n E2E_PIDS=ARBOR_PIDS E2E_SERVER_PIDS=ARBOR_SERVER_PIDS E2E_FDS=ARBOR_FDS E2E_LOGS=ARBOR_LOGS
declare -n E2E_STATUS=ARBOR_STATUS E2E_WINDOW=ARBOR_WINDOW E2E_SOURCE=ARBOR_SOURCE
declare -n E2E_PIECE=ARBOR_PIECE E2E_SOUNDS=ARBOR_SOUNDS E2E_SENDER=ARBOR_SENDER

e2e_log() { servers_say "$@"; }
e2e_fail() { servers_fail "FAIL: $*"; }

# The servers' settings as the end-to-end scripts give them: E2E_JACK_RATE,
# E2E_JACK_CHANNELS, E2E_JACK_CAPTURE, E2E_SCREEN (see scripts/lib/servers.sh).
e2e_servers() {
  ARBOR_JACK_RATE=${E2E_JACK_RATE:-} ARBOR_JACK_CHANNELS=${E2E_JACK_CHANNELS:-} \
    ARBOR_JACK_CAPTURE=${E2E_JACK_CAPTURE:-} ARBOR_SCREEN=${E2E_SCREEN:-} "$@"
}
e2e_start_jack() { e2e_servers start_private_jack "$@"; }
e2e_stop_jack() { stop_private_jack; }
e2e_restart_jack() { e2e_servers restart_private_jack; }
e2e_start_x() { e2e_servers start_private_x; }
e2e_end() { end_process "$@"; }
e2e_wait_until() { wait_until "$@"; }
e2e_jack_lsp() { jack_lsp_briefly "$@"; }
e2e_only_system_ports() { only_system_ports; }
e2e_has_port() { jack_port_exists "$@"; }
e2e_port_gone() { jack_port_gone "$@"; }
e2e_connected() { jack_connected "$@"; }
e2e_gone() { process_gone "$@"; }
e2e_start_program() { start_program "$@"; }
e2e_wait_exit() { wait_exit "$@"; }
e2e_start_sender() { start_sender "$@"; }
e2e_stop_sender() { stop_sender "$@"; }
e2e_kill_sender() { kill_sender "$@"; }
e2e_send() { send_to "$@"; }
e2e_start_piece() { start_piece "$@"; }
e2e_piece_ready() { piece_started; }
e2e_find_window() { find_window; }
e2e_window_shown() { window_shown; }
e2e_quit() { quit_piece "$@"; }
e2e_record() { record_ports "$@"; }
e2e_start_recorder() { start_recorder "$@"; }
e2e_connect_recorder() { connect_recorder "$@"; }
e2e_end_recording() { end_recording; }
E2E_RECORDER=$ARBOR_RECORDER
declare -n E2E_REC_PID=ARBOR_REC_PID E2E_REC_FILE=ARBOR_REC_FILE E2E_X_PID=ARBOR_X_PID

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
E2E_MIDI_IN=$ARBOR_MIDI_IN
E2E_OUT_L=$ARBOR_OUT_L
E2E_OUT_R=$ARBOR_OUT_R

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

E2E_SANITIZER_REPORTS=$ARBOR_SANITIZER_REPORTS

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
