#!/usr/bin/env bash
# --replant 2 through REPLANTS new forests, grown by the "g" key: each
# forest's twenty trees are grown to their end, and 2 s later (the last
# glide over) the forest withers and is planted anew, with one line on
# standard error. Then tree 0 must be small again and growing: it does not
# finish by itself over a few frames, and it takes its type's levels and
# one more of "g", one press at a time, to finish (7 or 11). After the 2nd
# and the last replant the figures are taken: resident memory, the GL
# buffers the replant line counts (live before the clearing and after it),
# the process's threads and the frame rate over a second of the new empty
# forest. The buffers and the threads must be the same after the last as
# after the 2nd; the memory is only reported (scripts/replant_soak.sh runs
# a hundred). "q" at the end: status 1, no sanitizer report (LeakSanitizer
# looks on the way out).
#   replant.sh PIECE SENDER PROBE SOUNDS SWAP_COUNTER REPLANTS
source "$(dirname "$0")/lib.sh"
[ $# -eq 6 ] || { e2e_log "usage: $0 PIECE SENDER PROBE SOUNDS SWAP_COUNTER REPLANTS"; exit 2; }
E2E_COUNTER=$(realpath -- "$5")
replants=$6
((replants >= 2)) || { e2e_log "REPLANTS must be 2 or more"; exit 2; }
e2e_args "${@:1:4}"
e2e_start_jack
e2e_start_x
e2e_start_sender keys keys out
E2E_SOURCE=keys:out
# The swap counter comes before the sanitizer's runtime in the load order.
e2e_start_program piece "$E2E_SOUNDS" env --default-signal=INT LD_PRELOAD="$E2E_COUNTER" \
  ARBOR_SWAP_COUNT="$E2E_WORK/swaps" ASAN_OPTIONS="${ASAN_OPTIONS:-} verify_asan_link_order=0" \
  "$E2E_PIECE" --replant 2
e2e_wait_until 60 e2e_piece_ready || e2e_fail "the piece did not start its stream"
piece=$E2E_PID_piece
e2e_find_window
err=$E2E_WORK/piece.err

finished() { grep -cx "$1" "$err"; }
replanted() { grep -c '^arborvance: replant ' "$err"; }
swaps() { awk '{ print $1 + 0 }' "$E2E_WORK/swaps" 2>/dev/null || echo 0; }
swapped_to() { [ "$(swaps)" -ge "$1" ]; }
# wait_frames N: until N more frames have been swapped.
wait_frames() {
  local target=$(($(swaps) + $1))
  e2e_wait_until 60 swapped_to "$target" || e2e_fail "the piece stopped drawing at frame $(swaps)"
}
alive() {
  if e2e_gone "$piece"; then
    wait "$piece"
    e2e_fail "the piece ended $1 with status $?"
  fi
}
press() { xdotool key --window "$E2E_WINDOW" --delay 5 "$@" 2>/dev/null || e2e_fail "could not press $*"; }
# grow_once: one "g", known to be taken before it is counted. A key reaches
# the piece when its window loop next reads X's events, which on a loaded
# machine may be frames later; the "f" after it answers with a line once
# both keys are read, and the frames after that line show the new depth.
fronts() { grep -cx 'Looking from the front' "$err"; }
grow_once() {
  local before
  before=$(fronts)
  press g f
  e2e_wait_until 60 eval '(($(fronts) > before))' || e2e_fail "the piece did not take a key in 60 s"
  wait_frames 3
}
rss() { awk '$1 == "VmRSS:" { print $2 }' "/proc/$piece/status"; }
threads() { ls "/proc/$piece/task" | wc -l; }
# The frame rate over a second, from the swap counter's count and clock.
frame_rate() {
  local a b
  wait_frames 1
  a=$(cat "$E2E_WORK/swaps")
  sleep 1  # the span measured
  b=$(cat "$E2E_WORK/swaps")
  awk -v a="$a" -v b="$b" 'BEGIN { split(a, x, " "); split(b, y, " ");
    printf "%.1f", (y[1] - x[1]) / (y[2] - x[2]) }'
}

: >"$E2E_WORK/figures"
started=$SECONDS
for ((r = 1; r <= replants; r++)); do
  # Forest r - 1 grown to its end: "g" in tens, a frame between.
  grow_from=$SECONDS
  while (($(finished 19) < r)); do
    alive "while forest $((r - 1)) grew"
    ((SECONDS - grow_from < 600)) || e2e_fail "forest $((r - 1)) was not grown after 600 s of \"g\""
    press g g g g g g g g g g
    wait_frames 1
  done
  e2e_wait_until 120 eval '(($(replanted) >= r))' || e2e_fail "no replant $r after forest $((r - 1)) was done"
  line=$(grep '^arborvance: replant ' "$err" | sed -n "${r}p")
  [[ $line =~ ^arborvance:\ replant\ $r:\ a\ new\ forest\ grows\ \(GL\ buffers:\ ([0-9]+)\ before,\ ([0-9]+)\ after\)$ ]] ||
    e2e_fail "replant $r: the line is '$line'"
  buffers="${BASH_REMATCH[1]} ${BASH_REMATCH[2]}"

  # Tree 0 small again: it was finished once in each of the r forests so
  # far, and is not finished again by itself.
  wait_frames 3
  (($(finished 0) == r)) || e2e_fail "replant $r: tree 0 was finished $(finished 0) times, not $r"
  fps=$(frame_rate)
  presses=0
  while (($(finished 0) == r)); do
    alive "while tree 0 of forest $r grew"
    ((presses < 12)) || e2e_fail "replant $r: tree 0 not finished after 12 presses of \"g\""
    grow_once
    presses=$((presses + 1))
  done
  ((presses == 7 || presses == 11)) || e2e_fail "replant $r: tree 0 took $presses presses, not 7 or 11"
  echo "$r $(rss) $buffers $(threads) $fps $presses $((SECONDS - started))" >>"$E2E_WORK/figures"
  ((r % 10 == 0)) && e2e_log "replant $r of $replants after $((SECONDS - started)) s: $(tail -n 1 "$E2E_WORK/figures")"
done

e2e_quit 60
e2e_no_sanitizer_report

# figure R FIELD: one of the figures after replant R.
figure() { awk -v r="$1" -v f="$2" '$1 == r { print $f }' "$E2E_WORK/figures"; }
describe() {
  echo "after replant $1 ($(figure "$1" 8) s): resident memory $(figure "$1" 2) kB, GL buffers $(figure "$1" 3) before the clearing and $(figure "$1" 4) after, $(figure "$1" 5) threads, $(figure "$1" 6) frames per second, tree 0 finished after $(figure "$1" 7) presses"
}
e2e_log "$(describe 2)"
e2e_log "$(describe "$replants")"
[ -n "${ARBOR_REPLANT_FIGURES:-}" ] && cp "$E2E_WORK/figures" "$ARBOR_REPLANT_FIGURES"
for field in 3 4 5; do
  [ "$(figure 2 $field)" = "$(figure "$replants" $field)" ] ||
    e2e_fail "GL buffers or threads differ: $(describe 2); $(describe "$replants")"
done
e2e_log "pass: $replants replants"
