#!/usr/bin/env bash
# The climax on a 1920 x 1080 screen: the full forest (every tree grown with
# the "g" key, its leaves at full size with "h", the eye where the camera's
# glides leave it) in the 1000 x 750 window and with --fullscreen, each paced
# (the timer at 60 frames per second, as on Xvfb's software GL) and with
# --max-fps 0, and the empty scene in the window and full screen, paced.
# Each case is one run of the piece under a private JACK server and Xvfb,
# measured over 5 s as bench/pacing_measure.sh says: frames counted at the
# buffer swap, CPU time the process's own from /proc, llvmpipe on every
# core (no thread-count setting). Prints frames per second, cores busy and
# CPU time per frame. Then, beside them, the frame benchmark's floors (bench/frame_bench.cpp,
# on an Xvfb of its own, llvmpipe on every core as above): a clear and the
# swap, one full-window textured quad, and that quad with the forest's very
# triangles in one draw, each paced at 60 and at both sizes, with the
# forest and the empty scene as it draws them.
#
#   bench/climax.sh BUILD_DIR [CASE...]   (cases: window window_unpaced
#                                          full full_unpaced empty
#                                          empty_full floors; all)
set -uo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
ARBOR_SCREEN=1920x1080x24
# Sourced with every argument still in place: the script may start over in
# a namespace of its own.
. "$here/../scripts/lib/servers.sh"
. "$here/../scripts/lib/programs.sh"
own_namespace "$@"
. "$here/pacing_measure.sh"
build="$(cd "${1:?usage: $0 BUILD_DIR [CASE...]}" && pwd)"
shift
cases=("$@")
[ ${#cases[@]} -gt 0 ] || cases=(window window_unpaced full full_unpaced empty empty_full floors)
pacing_seconds=${ARBOR_PACING_SECONDS:-5}

ARBOR_PIECE="$build/arborvance" ARBOR_SOUNDS="$build/stage/sounds"
ARBOR_SENDER="$build/tools/midi_sender/arbor_midi_send"
E2E_COUNTER="$build/tests/e2e/libarbor_swap_counter.so"
[ -f "$E2E_COUNTER" ] || servers_fail "no swap counter at $E2E_COUNTER (target arbor_swap_counter)"
start_private_jack 512
start_private_x
start_sender keys bench_keys out
ARBOR_SOURCE=bench_keys:out

tree_done() { grep -qx "$1" "$ARBOR_TMP/piece.err"; }

# Eleven "g" presses take a tree past its last level; the frame after the
# one that finds it done starts the next tree and the camera's glide back,
# which lasts 30 steps of 50 ms (41 when the fifth tree starts). Each tree
# waits for the glide before it, so the eye ends where every glide leaves
# it. Then "h" raises the growth past 0.2: every leaf drawn at full size.
grow_forest() {
  local k window
  find_window
  window=$ARBOR_WINDOW
  for ((k = 0; k < 20; k++)); do
    xdotool key --window "$window" --delay 15 g g g g g g g g g g g g
    wait_until 30 tree_done "$k" || servers_fail "tree $k did not finish"
    if [ "$k" -eq 4 ]; then sleep 2.6; else sleep 2.0; fi  # the glide, not an event
  done
  xdotool key --window "$window" --delay 15 h h h h h h h h h h h h h h h h h h h h h h h h h
  sleep 1  # the frames after the last key, not an event
}

declare -A args=([window]="" [window_unpaced]="--max-fps 0" [full]="--fullscreen"
  [full_unpaced]="--fullscreen --max-fps 0" [empty]="" [empty_full]="--fullscreen")
declare -A label=([window]="1000 x 750, paced" [window_unpaced]="1000 x 750, --max-fps 0"
  [full]="--fullscreen 1920 x 1080, paced" [full_unpaced]="--fullscreen 1920 x 1080, --max-fps 0"
  [empty]="empty scene, 1000 x 750, paced" [empty_full]="empty scene, --fullscreen, paced")
floors() {
  local bench="$build/bench/arborvance_frame_bench"
  [ -x "$bench" ] || servers_fail "no frame benchmark at $bench (target arborvance_frame_bench)"
  env -u LP_NUM_THREADS "$bench" 2>/dev/null | grep -E '^(forest: triangles|[0-9]+x[0-9]+: whole frames|.*(paced f/s|floor: |scene, batched|forest, batched))'
}

for c in "${cases[@]}"; do
  if [ "$c" = floors ]; then
    floors
    continue
  fi
  [ -n "${label[$c]:-}" ] || servers_fail "no case $c"
  case $c in empty*) pacing_prepare="" ;; *) pacing_prepare=grow_forest ;; esac
  # shellcheck disable=SC2086
  pacing_measure "$c" ${args[$c]}
  read -r fps cores ms <"$ARBOR_TMP/$c.figures"
  printf '%-40s %6.1f frames/s %6.2f cores %7.2f ms CPU/frame\n' "${label[$c]}" "$fps" "$cores" "$ms"
done
