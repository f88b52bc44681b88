#!/usr/bin/env bash
# Note-to-sound latency through the whole piece: a private JACK server
# (dummy driver, 512-frame periods) and a private Xvfb; the latency client
# starts first, as the piece's MIDI source, then the piece.
#
#   bench/latency.sh BUILD_DIR [latency client options]
set -uo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
# Sourced with every argument still in place: the script may start over in
# a namespace of its own.
. "$here/../scripts/lib/servers.sh"
. "$here/../scripts/lib/programs.sh"
own_namespace "$@"
build="$(cd "${1:?usage: $0 BUILD_DIR [options]}" && pwd)"
shift

start_private_jack 512
start_private_x
start_program latency "$ARBOR_TMP" "$build/bench/arbor_latency" "$@"
wait_until 10 jack_port_exists 'arbor_latency:midi_out' || servers_fail "the latency client did not start"
start_program piece "$build/stage/sounds" "$build/arborvance"
wait_exit "$ARBOR_PID_latency" 200
status=$ARBOR_STATUS
cat "$ARBOR_TMP/latency.out"
[ "$status" -eq 0 ] || servers_fail "the latency client ended with status $status"
