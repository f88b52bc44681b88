#!/usr/bin/env bash
# Start-up time of the piece: from launch to its window and to the first
# frame drawn in it, under a private JACK server and Xvfb, with a MIDI
# source present as the piece needs one.
#
#   bench/startup.sh BUILD_DIR [RUNS]
set -uo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
# Sourced with every argument still in place: the script may start over in
# a namespace of its own.
. "$here/../scripts/lib/servers.sh"
. "$here/../scripts/lib/programs.sh"
own_namespace "$@"
build="$(cd "${1:?usage: $0 BUILD_DIR [RUNS]}" && pwd)"
runs=${2:-5}

ARBOR_SENDER="$build/tools/midi_sender/arbor_midi_send"
start_private_jack 512
start_private_x
start_sender keys bench_keys out
"$build/bench/arbor_first_frame" --runs "$runs" "$build/stage/sounds" "$build/arborvance" ||
  servers_fail "the start-up could not be measured"
