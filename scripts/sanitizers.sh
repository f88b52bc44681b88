#!/usr/bin/env bash
# Sanitizer runs: the unit tests built with AddressSanitizer (with
# UndefinedBehaviorSanitizer) and with ThreadSanitizer, and from each build
# the whole piece played end to end (tests/e2e/sanitized_play.sh).
#
#   scripts/sanitizers.sh [BUILD_PREFIX]
#
# Builds into BUILD_PREFIX-asan and BUILD_PREFIX-tsan; the prefix defaults to
# $ARBOR_BUILD, so build-asan and build-tsan beside build. Every report is a
# failure. The only suppressions, for faults inside system libraries, are in
# tests/tsan.supp.
set -euo pipefail
source "$(dirname "$0")/common.sh"

prefix=${1:-$ARBOR_BUILD}
jobs=$(nproc)
ensure_packages "${ARBOR_BUILD_PACKAGES[@]}" xvfb xauth jackd2 xdotool

export ASAN_OPTIONS="detect_leaks=1 abort_on_error=0 ${ASAN_OPTIONS:-}"
export UBSAN_OPTIONS="print_stacktrace=1 halt_on_error=1 ${UBSAN_OPTIONS:-}"
export TSAN_OPTIONS="suppressions=$ARBOR_ROOT/tests/tsan.supp second_deadlock_stack=1 ${TSAN_OPTIONS:-}"

# ThreadSanitizer's fixed memory layout clashes with kernels that randomise
# mappings over more address bits; its programs run without that randomness.
tsan_wrap=()
if setarch "$(uname -m)" -R true 2>/dev/null; then tsan_wrap=(setarch "$(uname -m)" -R); fi

passed=0
failed_stages=()
stage() {
  local what=$1
  shift
  say "sanitizers: $what"
  if "$@"; then
    passed=$((passed + 1))
  else
    failed_stages+=("$what")
    say "sanitizers: FAILED: $what"
  fi
}

# build NAME SANITIZER: configures and builds $prefix-NAME. At -O1 with line
# tables only, the level the sanitizers' own guides suggest: their reports
# keep every frame's file and line, and the builds take about half the time
# they take at -O2 with full debug information (on two cores, 6 minutes
# instead of 11.5 for the AddressSanitizer build).
sanitizer_flags="-O1 -g1 -DNDEBUG"
build() {
  ARBOR_BUILD="$prefix-$1" build_project -DARBOR_SANITIZE="$2" \
    -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="$sanitizer_flags" -DCMAKE_C_FLAGS_RELWITHDEBINFO="$sanitizer_flags" >/dev/null
}

in_build() {
  local dir=$1
  shift
  (cd "$dir" && "$@")
}

# Mesa's software renderer keeps the window's buffers reachable only from
# the GL driver's own data, which is unmapped when the window library
# closes the display at the end of the real-window tests; the leak checker
# then finds them with nothing pointing at them. Those tests run with the
# leak check off, every other check on.
asan_units() {
  in_build "$prefix-asan" ctest -LE e2e -E '^LandscapeWindow\.' -j"$jobs" --output-on-failure &&
    in_build "$prefix-asan" env ASAN_OPTIONS="$ASAN_OPTIONS detect_leaks=0" \
      ctest -R '^LandscapeWindow\.' -j"$jobs" --output-on-failure
}

stage "build with AddressSanitizer" build asan address
stage "unit tests with AddressSanitizer" asan_units
stage "the piece played with AddressSanitizer" in_build "$prefix-asan" ctest -L sanitized --output-on-failure
stage "build with ThreadSanitizer" build tsan thread
stage "unit tests with ThreadSanitizer" in_build "$prefix-tsan" "${tsan_wrap[@]}" ctest -LE e2e -j"$jobs" --output-on-failure
stage "the piece played with ThreadSanitizer" in_build "$prefix-tsan" "${tsan_wrap[@]}" ctest -L sanitized --output-on-failure

echo "sanitizers: $passed passed, ${#failed_stages[@]} failed"
for what in "${failed_stages[@]}"; do echo "sanitizers: failed: $what"; done
[ ${#failed_stages[@]} -eq 0 ]
