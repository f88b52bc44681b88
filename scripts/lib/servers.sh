# Private servers for playing, benchmarking and testing without a screen or
# a sound card: an X server (Xvfb) and a JACK server on the dummy driver,
# the bounded waits on them and the JACK listing. Sourced, not run, by
# ./play, scripts/, bench/ and tests/e2e/lib.sh. Everything started here is
# ended, newest first, when the sourcing script exits.
#
# Waits are bounded polls: nothing relies on how long a step takes.
#
# Settings, read when a server starts: ARBOR_SCREEN (WIDTHxHEIGHTxDEPTH,
# 1280x1024x24 unless set), ARBOR_JACK_RATE (44100 unless set),
# ARBOR_JACK_CHANNELS (audio ports each way, the dummy driver's two unless
# set; 0 gives a server without any audio device), ARBOR_JACK_CAPTURE (alone:
# a device with outputs and that many inputs). ARBOR_KEEP (or E2E_KEEP) keeps
# the work folder and its logs.

ARBOR_NAME=${ARBOR_NAME:-arborvance}  # what the messages start with
ARBOR_PIDS=()         # programs, ended first
ARBOR_SERVER_PIDS=()  # servers, ended once their clients have gone
ARBOR_FDS=()          # descriptors held open, closed before anything ends
ARBOR_LOGS=()         # shown when a step fails
ARBOR_PRIVATE_SHM=""  # set when /dev/shm is this script's own (own_namespace)
ARBOR_TMP="$(mktemp -d "${TMPDIR:-/tmp}/arborvance.XXXXXX")"

servers_say() { printf '%s: %s\n' "$ARBOR_NAME" "$*" >&2; }

# servers_fail MESSAGE: shows the logs of everything started, then ends the
# script with status 1.
servers_fail() {
  local f
  servers_say "$*"
  for f in "${ARBOR_LOGS[@]}"; do
    [ -s "$f" ] || continue
    printf -- '----- %s\n' "${f#"$ARBOR_TMP"/}" >&2
    tail -n 40 "$f" >&2
  done
  exit 1
}

# JACK keeps its sockets, semaphores and table of servers in /dev/shm under
# names of the clients alone ("RtApiJack", "RtMidi Input Client"), so two
# scripts running at once would trip over each other there.
# own_namespace "$@", called with the script's own arguments before it reads
# them: where the system allows it, starts the script over in a mount
# namespace of its own with a private /dev/shm. Not for ./play, whose piece
# must reach the desktop's own sound server.
own_namespace() {
  local unshare
  if [ -z "${ARBOR_NAMESPACE:-}" ]; then
    if [ "$(id -u)" -eq 0 ]; then
      unshare=(unshare --mount --propagation private)
    else
      unshare=(unshare --map-root-user --mount)
    fi
    if "${unshare[@]}" true 2>/dev/null; then
      rm -rf "$ARBOR_TMP"  # the script starting over makes its own
      ARBOR_NAMESPACE=1 exec "${unshare[@]}" bash "$0" "$@"
    fi
    ARBOR_NAMESPACE=shared
  fi
  if [ "$ARBOR_NAMESPACE" = 1 ] && mount -t tmpfs -o mode=1777,size=256m arbor_e2e_shm /dev/shm 2>/dev/null; then
    ARBOR_PRIVATE_SHM=1
  fi
  export ARBOR_NAMESPACE=shared  # programs started from here do not start over
}

# end_process PID SECONDS: asks the process to end, and forces it after SECONDS.
end_process() {
  local pid=$1 tries=$(($2 * 10))
  kill -TERM "$pid" 2>/dev/null || { wait "$pid" 2>/dev/null || true; return 0; }
  while ((tries-- > 0)) && kill -0 "$pid" 2>/dev/null; do sleep 0.1; done
  kill -KILL "$pid" 2>/dev/null || true
  local status=0
  wait "$pid" 2>/dev/null || status=$?
  if [ -n "${ARBOR_KEEP:-${E2E_KEEP:-}}" ]; then
    servers_say "process $pid ended with status $status after $(($2 * 10 - tries - 1)) tenths"
  fi
  return 0
}

# Ends the started programs, newest first, then the servers. JACK gets time
# to close its clients: a server ended while it still holds a dead client
# keeps its place in JACK's table of servers, which holds only a few.
stop_started() {
  local fd i
  for fd in "${ARBOR_FDS[@]}"; do eval "exec ${fd}>&-" 2>/dev/null; done
  for ((i = ${#ARBOR_PIDS[@]} - 1; i >= 0; i--)); do end_process "${ARBOR_PIDS[i]}" 5; done
  if [ ${#ARBOR_SERVER_PIDS[@]} -gt 0 ] && [ -n "${JACK_DEFAULT_SERVER:-}" ]; then
    wait_until 15 only_system_ports || true
  fi
  for ((i = ${#ARBOR_SERVER_PIDS[@]} - 1; i >= 0; i--)); do end_process "${ARBOR_SERVER_PIDS[i]}" 20; done
  if [ -z "${ARBOR_KEEP:-${E2E_KEEP:-}}" ]; then rm -rf "$ARBOR_TMP"; else servers_say "kept $ARBOR_TMP"; fi
}
trap stop_started EXIT
trap 'exit 130' INT TERM

# wait_until SECONDS COMMAND...: polls COMMAND every tenth of a second until
# it succeeds, for SECONDS (a fraction allowed) of wall time however long
# each poll takes.
wait_until() {
  local deadline
  deadline=$((${EPOCHREALTIME/[.,]/} + $(awk -v s="$1" 'BEGIN { printf "%.0f", s * 1000000 }')))
  shift
  while :; do
    "$@" && return 0
    ((${EPOCHREALTIME/[.,]/} < deadline)) || return 1
    sleep 0.1
  done
}

# A JACK server that has stopped answering would hold jack_lsp, and every
# poll made with it, for good: each call gets a few seconds.
jack_lsp_briefly() { timeout 5 jack_lsp "$@"; }
only_system_ports() { ! jack_lsp_briefly 2>/dev/null | grep -qv '^system:'; }
jack_port_exists() { jack_lsp_briefly 2>/dev/null | grep -qxF -- "$1"; }
jack_port_gone() { ! jack_port_exists "$1"; }

# jack_connected A B: true once JACK port A is connected to port B.
jack_connected() {
  jack_lsp_briefly -c 2>/dev/null | awk -v a="$1" -v b="$2" '
    /^   / { if (port == a && substr($0, 4) == b) found = 1; next }
    { port = $0 }
    END { exit !found }'
}

# start_private_jack [PERIOD]: a JACK server of this script's own with
# PERIOD-frame periods (512 unless given); sets JACK_DEFAULT_SERVER for every
# client. Without a private /dev/shm, servers take their names from a small
# pool, each held by a lock while in use: JACK's table holds only eight
# servers, and a name used again takes back the entry that a server of that
# name left behind. Waits for a free name when every one is taken.
ARBOR_JACK_SLOTS=6
start_private_jack() {
  local period=${1:-512} tries slot fd
  if [ -n "$ARBOR_PRIVATE_SHM" ]; then
    try_private_jack arbor_e2e "$period" || servers_fail "no JACK server could be started"
    return 0
  fi
  for ((tries = 0; tries < 300; tries++)); do
    for ((slot = 0; slot < ARBOR_JACK_SLOTS; slot++)); do
      exec {fd}>>"${TMPDIR:-/tmp}/arbor_e2e_jack_$slot.lock" || continue
      if flock -n "$fd" && try_private_jack "arbor_e2e_$slot" "$period"; then
        ARBOR_FDS+=("$fd")
        return 0
      fi
      exec {fd}>&-
    done
    sleep 0.5
  done
  servers_fail "no JACK server could be started"
}

# try_private_jack NAME PERIOD: starts the server; false if it gives up.
try_private_jack() {
  local pid channels=()
  if [ -n "${ARBOR_JACK_CHANNELS:-}" ]; then channels=(-C "$ARBOR_JACK_CHANNELS" -P "$ARBOR_JACK_CHANNELS"); fi
  if [ -n "${ARBOR_JACK_CAPTURE:-}" ]; then channels=(-C "$ARBOR_JACK_CAPTURE"); fi
  ARBOR_LOGS+=("$ARBOR_TMP/jackd.log")
  jackd -n "$1" --no-realtime -d dummy -r "${ARBOR_JACK_RATE:-44100}" -p "$2" "${channels[@]}" \
    >"$ARBOR_TMP/jackd.log" 2>&1 &
  pid=$!
  export JACK_DEFAULT_SERVER=$1
  wait_until 10 private_jack_up "$pid" || true
  if ! private_jack_serves; then
    end_process "$pid" 20
    servers_say "JACK server $1: $(grep -m1 -iE 'fail|error|too many' "$ARBOR_TMP/jackd.log")"
    return 1
  fi
  ARBOR_SERVER_PIDS+=("$pid")
  ARBOR_JACK_PID=$pid
}
private_jack_up() { ! kill -0 "$1" 2>/dev/null || private_jack_serves; }
private_jack_serves() {
  if [ "${ARBOR_JACK_CHANNELS:-2}" -eq 0 ]; then jack_lsp_briefly >/dev/null 2>&1; else jack_port_exists 'system:playback_1'; fi
}

# stop_private_jack: ends the JACK server under its clients' feet, as a
# desktop logging out does, and returns once it is gone.
stop_private_jack() { end_process "$ARBOR_JACK_PID" 20; }

# restart_private_jack: a JACK server again, under the name the last one had.
restart_private_jack() {
  try_private_jack "$JACK_DEFAULT_SERVER" 512 || servers_fail "the JACK server could not be started again"
}

# start_private_x: Xvfb on a display number it picks itself; sets DISPLAY,
# and ARBOR_X_PID to the server's pid.
start_private_x() {
  ARBOR_LOGS+=("$ARBOR_TMP/xvfb.log")
  : >"$ARBOR_TMP/display"
  Xvfb -displayfd 9 -screen 0 "${ARBOR_SCREEN:-1280x1024x24}" -nolisten tcp \
    9>"$ARBOR_TMP/display" >"$ARBOR_TMP/xvfb.log" 2>&1 &
  ARBOR_SERVER_PIDS+=($!)
  ARBOR_X_PID=$!
  wait_until 20 grep -q '[0-9]' "$ARBOR_TMP/display" || servers_fail "Xvfb did not start"
  export DISPLAY=":$(tr -dc '0-9' <"$ARBOR_TMP/display")"
  # Software GL would take every core, and the private JACK server's clients
  # run without real-time priority: leave the audio thread room so its
  # buffers come in time.
  export LP_NUM_THREADS=${LP_NUM_THREADS:-2}
}

# start_private_pipewire [pulse]: a desktop's sound servers of the script's
# own: a session bus, PipeWire and WirePlumber (with `pulse`, PipeWire's
# Pulse server too), in folders of their own under ARBOR_TMP (WirePlumber
# keeps a default sink from one run to the next), and a null sink with no
# description as the default output, its JACK ports listed. JACK's and
# Pulse's own settings from outside are dropped.
start_private_pipewire() {
  export XDG_RUNTIME_DIR=$ARBOR_TMP/runtime XDG_STATE_HOME=$ARBOR_TMP/state XDG_CONFIG_HOME=$ARBOR_TMP/config
  mkdir -m 700 "$XDG_RUNTIME_DIR"
  mkdir -p "$XDG_STATE_HOME" "$XDG_CONFIG_HOME"
  unset JACK_DEFAULT_SERVER PIPEWIRE_LATENCY PULSE_SERVER
  export DBUS_SESSION_BUS_ADDRESS=unix:path=$XDG_RUNTIME_DIR/bus
  ARBOR_LOGS+=("$ARBOR_TMP/dbus.log" "$ARBOR_TMP/pipewire.log" "$ARBOR_TMP/wireplumber.log")
  dbus-daemon --session --nofork --address="$DBUS_SESSION_BUS_ADDRESS" >"$ARBOR_TMP/dbus.log" 2>&1 &
  ARBOR_SERVER_PIDS+=($!)
  wait_until 10 [ -S "$XDG_RUNTIME_DIR/bus" ] || servers_fail "the session bus did not start"
  pipewire >"$ARBOR_TMP/pipewire.log" 2>&1 &
  ARBOR_SERVER_PIDS+=($!)
  wait_until 10 pw-cli info 0 >/dev/null 2>&1 || servers_fail "pipewire did not start"
  wireplumber >"$ARBOR_TMP/wireplumber.log" 2>&1 &
  ARBOR_SERVER_PIDS+=($!)
  if [ "${1:-}" = pulse ]; then
    ARBOR_LOGS+=("$ARBOR_TMP/pulse.log")
    pipewire-pulse >"$ARBOR_TMP/pulse.log" 2>&1 &
    ARBOR_SERVER_PIDS+=($!)
    wait_until 10 [ -S "$XDG_RUNTIME_DIR/pulse/native" ] || servers_fail "pipewire-pulse did not start"
  fi
  # No node.description: the sink has none of its own.
  pw-cli create-node adapter '{ factory.name=support.null-audio-sink node.name=null-sink media.class=Audio/Sink
    object.linger=1 audio.position=[FL FR] }' >/dev/null 2>&1 || servers_fail "no null sink could be made"
  wait_until 15 null_sink_listed || servers_fail "the null sink does not show"
}
null_sink_listed() {
  pw-jack jack_lsp 2>/dev/null | grep -qx 'null-sink:playback_FL' &&
    pw-jack jack_lsp 2>/dev/null | grep -qx 'null-sink:playback_FR'
}
