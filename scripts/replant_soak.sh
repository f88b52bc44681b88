#!/usr/bin/env bash
# A day in an hour: the piece with --replant 2, its forest grown by the "g"
# key and planted anew REPLANTS times (100 unless given), each new forest
# checked to start from a small tree 0 (tests/e2e/replant.sh, whose short
# form runs in the suite). Reports, after the 2nd and the last replant, the
# resident memory, the GL buffers the piece counts live before and after
# each clearing, its threads and its frame rate; fails when the buffers or
# the threads differ between the two. The memory is reported, not judged.
# About fifteen seconds a replant on a shared machine.
#   replant_soak.sh [REPLANTS [BUILD_DIR]]
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
replants=${1:-100}
build=$(realpath -- "${2:-${ARBOR_BUILD:-$root/build}}")
[[ $replants =~ ^[0-9]+$ ]] && ((replants >= 2)) || { echo "usage: $0 [REPLANTS (2 or more) [BUILD_DIR]]" >&2; exit 2; }
for program in "$build/arborvance" "$build/tools/midi_sender/arbor_midi_send" "$build/tests/e2e/wav_probe" \
  "$build/tests/e2e/libarbor_swap_counter.so"; do
  [ -e "$program" ] || { echo "$program is missing: build the project first" >&2; exit 2; }
done
exec bash "$root/tests/e2e/replant.sh" "$build/arborvance" "$build/tools/midi_sender/arbor_midi_send" \
  "$build/tests/e2e/wav_probe" "$build/stage/sounds" "$build/tests/e2e/libarbor_swap_counter.so" "$replants"
