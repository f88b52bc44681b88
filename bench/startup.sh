#!/usr/bin/env bash
# Start-up time of the piece: from launch to its window and to the first
# frame drawn in it, under a private JACK server and Xvfb, with a MIDI
# source present as the piece needs one.
#
#   bench/startup.sh BUILD_DIR [RUNS]
set -uo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
# Sourced with every argument still in place: it may start this script over
# in a namespace of its own.
. "$here/../tests/e2e/lib.sh"
build="$(cd "${1:?usage: $0 BUILD_DIR [RUNS]}" && pwd)"
runs=${2:-5}

E2E_SENDER="$build/tools/midi_sender/arbor_midi_send"
e2e_start_jack 512
e2e_start_x
e2e_start_sender keys bench_keys out
"$build/bench/arbor_first_frame" --runs "$runs" "$build/stage/sounds" "$build/arborvance" ||
  e2e_fail "the start-up could not be measured"
