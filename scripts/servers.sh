# Private servers for playing without a screen or a sound card: an X server
# (Xvfb) and a JACK server with the dummy driver. Sourced, not run.
# Everything started here is ended when the sourcing script exits.

ARBOR_PIDS=()
ARBOR_TMP="$(mktemp -d "${TMPDIR:-/tmp}/arborvance.XXXXXX")"

stop_started() {
  local i pid
  for ((i = ${#ARBOR_PIDS[@]} - 1; i >= 0; i--)); do
    pid=${ARBOR_PIDS[i]}
    kill -TERM "$pid" 2>/dev/null || continue
    for _ in $(seq 30); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
    kill -KILL "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  done
  rm -rf "$ARBOR_TMP"
}
trap stop_started EXIT
trap 'exit 130' INT TERM

# wait_until SECONDS COMMAND...: polls COMMAND every tenth of a second.
wait_until() {
  local tries=$(($1 * 10))
  shift
  while ((tries-- > 0)); do
    "$@" && return 0
    sleep 0.1
  done
  return 1
}

# start_private_x: Xvfb on a display number it picks itself; sets DISPLAY.
start_private_x() {
  Xvfb -displayfd 9 -screen 0 1280x1024x24 -nolisten tcp 9>"$ARBOR_TMP/display" \
    >"$ARBOR_TMP/xvfb.log" 2>&1 &
  ARBOR_PIDS+=($!)
  wait_until 20 grep -q '[0-9]' "$ARBOR_TMP/display" || { say "Xvfb did not start"; exit 1; }
  export DISPLAY=":$(tr -dc '0-9' <"$ARBOR_TMP/display")"
}

jack_port_exists() { jack_lsp 2>/dev/null | grep -qxF -- "$1"; }

# start_private_jack: a JACK server of this run's own, 44100 Hz, 512-frame
# periods, on the dummy driver; sets JACK_DEFAULT_SERVER for every client.
start_private_jack() {
  export JACK_DEFAULT_SERVER="arborvance_$$"
  jackd -n "$JACK_DEFAULT_SERVER" --no-realtime -d dummy -r 44100 -p 512 \
    >"$ARBOR_TMP/jackd.log" 2>&1 &
  ARBOR_PIDS+=($!)
  wait_until 10 jack_port_exists system:playback_1 || { say "the JACK server did not start"; exit 1; }
}

# start_demo: the demo performer, once its MIDI port can be seen.
start_demo() {
  "$ARBOR_BUILD/arborvance-demo" "$@" >"$ARBOR_TMP/demo.log" 2>&1 &
  ARBOR_PIDS+=($!)
  wait_until 10 "$ARBOR_BUILD/arborvance-probe" midi 2>/dev/null ||
    { say "the demo performer could not open a MIDI port"; exit 1; }
}
