#!/usr/bin/env bash
# A short fuzzing run for ./test: builds the fuzz targets (fuzz/) with clang,
# AddressSanitizer and UndefinedBehaviorSanitizer into BUILD_PREFIX-fuzz,
# then runs each target from its inputs in fuzz/corpus/<target> (seeds and
# the inputs of faults found before) for a bounded count and time.
#
#   scripts/fuzz_smoke.sh [BUILD_PREFIX [RUNS [SECONDS]]]
#
# The prefix defaults to $ARBOR_BUILD (so build-fuzz beside build); each
# target stops after RUNS inputs (200000) or SECONDS (20), whichever comes
# first. An input that breaks a target is kept in the build folder and named.
set -euo pipefail
source "$(dirname "$0")/common.sh"

prefix=${1:-$ARBOR_BUILD}
runs=${2:-200000}
seconds=${3:-20}
build="$prefix-fuzz"
ensure_packages "${ARBOR_BUILD_PACKAGES[@]}" clang libclang-rt-14-dev

CC=clang CXX=clang++ cmake -S "$ARBOR_ROOT" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DARBOR_FUZZ=ON -DARBOR_SANITIZE=address >/dev/null
cmake --build "$build" -j"$(nproc)" --target fuzz_tga fuzz_midi fuzz_midi_file >/dev/null

failed=0
for target in fuzz_tga fuzz_midi fuzz_midi_file; do
  corpus="$build/fuzz/$target.corpus"   # what this run adds
  found="$build/fuzz/$target.found"     # inputs that broke the target
  rm -rf "$corpus" "$found" && mkdir -p "$corpus" "$found"
  if "$build/fuzz/$target" -runs="$runs" -max_total_time="$seconds" -artifact_prefix="$found/" \
    "$corpus" "$ARBOR_ROOT/fuzz/corpus/$target" >"$build/fuzz/$target.log" 2>&1; then
    say "$target: $(grep -E '^Done [0-9]+ runs' "$build/fuzz/$target.log" || echo done)"
  else
    failed=$((failed + 1))
    tail -n 40 "$build/fuzz/$target.log" >&2
    say "$target FAILED; the input is in $found (keep it in fuzz/corpus/$target once fixed)"
  fi
done
echo "fuzz smoke: $((3 - failed)) passed, $failed failed"
[ "$failed" -eq 0 ]
