#!/usr/bin/env bash
# The window closed as a window manager closes it (a WM_DELETE_WINDOW
# message), RUNS times over beside BUSY busy loops, each close sent at a
# moment drawn between 1 and 4 s after the window appears, while the piece
# records: during start-up as well as once it plays. Every run must end
# through the stop path: status 1, the recording's line, a file whose
# header fits its data (tests/e2e/lib.sh's e2e_close_at, which the suite's
# window_close_under_load.sh runs five times). A run still going 30 s after
# its close has lost it: every thread's stack and the window thread's wait
# are written to the log (gdb).
#   window_close_soak.sh [RUNS [BUILD_DIR [BUSY]]]
# RUNS defaults to 20, BUILD_DIR to the project's build folder (a sanitizer
# build works too), BUSY to 15. Ends with "N of RUNS ended through the
# stop path with status 1"; fails unless N is RUNS. ARBOR_SOAK_FROM and
# ARBOR_SOAK_TO move the moments (in seconds), ARBOR_SOAK_SEED draws others.
# To stand for a small machine, run it under taskset (taskset -c 0,1).
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
# Before the arguments are read: it starts the script over in a namespace of
# its own, with the same arguments.
source "$root/tests/e2e/lib.sh"
runs=${1:-20}
build=$(realpath -- "${2:-${ARBOR_BUILD:-$root/build}}")
busy=${3:-15}
[[ $runs =~ ^[0-9]+$ && $busy =~ ^[0-9]+$ ]] && ((runs >= 1)) ||
  { e2e_log "usage: $0 [RUNS [BUILD_DIR [BUSY]]]"; exit 2; }
E2E_CLOSER=$build/tests/e2e/close_window
e2e_args "$build/arborvance" "$build/tools/midi_sender/arbor_midi_send" "$build/tests/e2e/wav_probe" \
  "$build/stage/sounds"
for program in "$E2E_PIECE" "$E2E_SENDER" "$E2E_PROBE" "$E2E_CLOSER"; do
  [ -x "$program" ] || { e2e_log "$program is missing: build the project first"; exit 2; }
done
seed=${ARBOR_SOAK_SEED:-1}
from=${ARBOR_SOAK_FROM:-1}
to=${ARBOR_SOAK_TO:-4}
export TSAN_OPTIONS="suppressions=$root/tests/tsan.supp ${TSAN_OPTIONS:-}"
# Mesa's buffers look lost once the window library closes the display
# (tests/sanitize); every other check stays on.
export ASAN_OPTIONS="detect_leaks=0 ${ASAN_OPTIONS:-}"
if nm "$E2E_PIECE" 2>/dev/null | grep -q __tsan_init && setarch "$(uname -m)" -R true 2>/dev/null; then
  E2E_WRAP=(setarch "$(uname -m)" -R)
fi

e2e_start_jack
e2e_start_x
e2e_start_sender keys keys out
E2E_SOURCE=keys:out
e2e_start_busy "$busy"

passed=0
for ((run = 1; run <= runs; run++)); do
  seconds=$(awk -v s="$seed" -v r="$run" -v a="$from" -v b="$to" \
    'BEGIN { srand(s * 1000 + r); printf "%.2f", a + (b - a) * rand() }')
  e2e_send keys 'on 60 90' 'on 64 90' 'wait 2' 'off 60' 'off 64'
  if e2e_close_at "$seconds" "$E2E_WORK/take.wav"; then
    passed=$((passed + 1))
    verdict="stop path, status 1"
  else
    verdict=$E2E_CLOSE_VERDICT
    if [ -f "$E2E_WORK/stuck.txt" ]; then
      sed 's/^/    /' "$E2E_WORK/stuck.txt" >&2
      mv "$E2E_WORK/stuck.txt" "${TMPDIR:-/tmp}/window_close_stuck_$run.txt"
    fi
    tail -n 20 "$E2E_WORK/piece.err" | sed 's/^/    /' >&2
  fi
  e2e_log "run $run: closed $seconds s after the window appeared ($E2E_CLOSE_PLAYING): $verdict"
done

e2e_log "$passed of $runs ended through the stop path with status 1"
((passed == runs))
