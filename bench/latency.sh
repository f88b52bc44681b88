#!/usr/bin/env bash
# Note-to-sound latency through the whole piece: a private JACK server
# (dummy driver, 512-frame periods) and a private Xvfb; the latency client
# starts first, as the piece's MIDI source, then the piece.
#
#   bench/latency.sh BUILD_DIR [latency client options]
set -uo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
# Sourced with every argument still in place: it may start this script over
# in a namespace of its own.
. "$here/../tests/e2e/lib.sh"
build="$(cd "${1:?usage: $0 BUILD_DIR [options]}" && pwd)"
shift

e2e_start_jack 512
e2e_start_x
e2e_start_program latency "$E2E_WORK" "$build/bench/arbor_latency" "$@"
e2e_wait_until 10 e2e_has_port 'arbor_latency:midi_out' || e2e_fail "the latency client did not start"
e2e_start_program piece "$build/stage/sounds" "$build/arborvance"
e2e_wait_exit "$E2E_PID_latency" 200
status=$E2E_STATUS
cat "$E2E_WORK/latency.out"
[ "$status" -eq 0 ] || e2e_fail "the latency client ended with status $status"
