# Private servers for playing without a screen or a sound card: an X server
# (Xvfb) and a JACK server with the dummy driver. Sourced, not run.
# Everything started here is ended when the sourcing script exits.

ARBOR_PIDS=()         # programs, ended first
ARBOR_SERVER_PIDS=()  # servers, ended once their clients have gone
ARBOR_TMP="$(mktemp -d "${TMPDIR:-/tmp}/arborvance.XXXXXX")"

# end_process PID SECONDS: asks it to end, and forces it after SECONDS.
end_process() {
  local tries=$(($2 * 10))
  kill -TERM "$1" 2>/dev/null || return 0
  while ((tries-- > 0)) && kill -0 "$1" 2>/dev/null; do sleep 0.1; done
  kill -KILL "$1" 2>/dev/null || true
  wait "$1" 2>/dev/null || true
}

# A JACK server that has stopped answering would hold jack_lsp, and every
# poll made with it, for good: each call gets a few seconds.
jack_lsp_briefly() { timeout 5 jack_lsp "$@"; }
only_system_ports() { ! jack_lsp_briefly 2>/dev/null | grep -qv '^system:'; }

stop_started() {
  local i
  for ((i = ${#ARBOR_PIDS[@]} - 1; i >= 0; i--)); do end_process "${ARBOR_PIDS[i]}" 3; done
  # A JACK server ended while it still holds a dead client keeps its place
  # in JACK's small table of servers: let it see its clients go first.
  if [ ${#ARBOR_SERVER_PIDS[@]} -gt 0 ] && [ -n "${JACK_DEFAULT_SERVER:-}" ]; then
    wait_until 15 only_system_ports || true
  fi
  for ((i = ${#ARBOR_SERVER_PIDS[@]} - 1; i >= 0; i--)); do end_process "${ARBOR_SERVER_PIDS[i]}" 20; done
  if [ -z "${E2E_KEEP:-}" ]; then rm -rf "$ARBOR_TMP"; else say "kept $ARBOR_TMP"; fi
}
trap stop_started EXIT
trap 'exit 130' INT TERM

# wait_until SECONDS COMMAND...: polls COMMAND every tenth of a second, for
# SECONDS of wall time however long each poll takes.
wait_until() {
  local deadline=$((${EPOCHREALTIME/[.,]/} + $1 * 1000000))
  shift
  while :; do
    "$@" && return 0
    ((${EPOCHREALTIME/[.,]/} < deadline)) || return 1
    sleep 0.1
  done
}

# start_private_x: Xvfb on a display number it picks itself; sets DISPLAY.
start_private_x() {
  Xvfb -displayfd 9 -screen 0 1280x1024x24 -nolisten tcp 9>"$ARBOR_TMP/display" \
    >"$ARBOR_TMP/xvfb.log" 2>&1 &
  ARBOR_SERVER_PIDS+=($!)
  wait_until 20 grep -q '[0-9]' "$ARBOR_TMP/display" || { say "Xvfb did not start"; exit 1; }
  export DISPLAY=":$(tr -dc '0-9' <"$ARBOR_TMP/display")"
}

jack_port_exists() { jack_lsp_briefly 2>/dev/null | grep -qxF -- "$1"; }

# start_private_jack: a JACK server of this run's own, 44100 Hz, 512-frame
# periods, on the dummy driver; sets JACK_DEFAULT_SERVER for every client.
start_private_jack() {
  export JACK_DEFAULT_SERVER="arborvance_$$"
  jackd -n "$JACK_DEFAULT_SERVER" --no-realtime -d dummy -r 44100 -p 512 \
    >"$ARBOR_TMP/jackd.log" 2>&1 &
  ARBOR_SERVER_PIDS+=($!)
  wait_until 10 jack_port_exists system:playback_1 || { say "the JACK server did not start"; exit 1; }
}

# start_demo: the demo performer, once its MIDI port can be seen.
start_demo() {
  "$ARBOR_BUILD/arborvance-demo" "$@" >"$ARBOR_TMP/demo.log" 2>&1 &
  ARBOR_PIDS+=($!)
  wait_until 10 "$ARBOR_BUILD/arborvance-probe" midi 2>/dev/null ||
    { say "the demo performer could not open a MIDI port"; exit 1; }
}
