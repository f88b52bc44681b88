# The piece's frame rate and CPU time over a few seconds of one run, shared
# by the pacing benchmark (bench/pacing.sh) and the pacing check
# (tests/e2e/frame_pacing.sh); sourced after scripts/lib/servers.sh and programs.sh, not run.
#
# Frames are counted at the buffer swap (swap_counter, loaded with
# LD_PRELOAD), CPU time is the process's user and system time from
# /proc/PID/stat, both over the same span of the same run. The software GL
# runs on every core the piece may use, as it does when nothing holds it
# back: the limit start_private_x sets for the other scripts is lifted.
#
# Needs ARBOR_PIECE, ARBOR_SOUNDS, E2E_COUNTER (the swap counter's library),
# a JACK server, an X server and a MIDI source named in ARBOR_SOURCE.

pacing_hz=$(getconf CLK_TCK)
pacing_seconds=${ARBOR_PACING_SECONDS:-4}

pacing_cpu_ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat"; }
pacing_swaps() { awk '{ print $1, $2 }' "$ARBOR_TMP/$1.swaps" 2>/dev/null; }
pacing_has_swapped() { [ "$(pacing_swaps "$1" | awk '{ print $1 + 0 }')" -ge "$2" ]; }

# pacing_measure NAME ARGS...: starts the piece with ARGS, lets it settle,
# runs the command in pacing_prepare if one is set (with the piece's pid),
# then writes "FPS CORES MS_PER_FRAME" over $pacing_seconds seconds to
# $ARBOR_TMP/NAME.figures: frames per second, seconds of CPU per second and
# milliseconds of CPU per frame drawn. Its frame pacing line goes to
# NAME.line. Ends the piece with "q".
pacing_measure() {
  local name=$1 pid s1 s2 c1 c2 w1 w2
  shift
  start_program piece "$ARBOR_SOUNDS" env -u LP_NUM_THREADS LD_PRELOAD="$E2E_COUNTER" \
    ARBOR_SWAP_COUNT="$ARBOR_TMP/$name.swaps" "$ARBOR_PIECE" "$@"
  wait_until 30 piece_started || servers_fail "the piece did not start its stream"
  pid=$(pid_of piece)
  wait_until 20 pacing_has_swapped "$name" 30 || servers_fail "$name: the piece does not swap its buffers"
  [ -z "${pacing_prepare:-}" ] || $pacing_prepare "$pid"
  s1=$(pacing_swaps "$name") c1=$(pacing_cpu_ticks "$pid") w1=$EPOCHREALTIME
  sleep "$pacing_seconds"  # the span measured, not a wait for an event
  s2=$(pacing_swaps "$name") c2=$(pacing_cpu_ticks "$pid") w2=$EPOCHREALTIME
  # Frames over the span between the swaps' own times (a read falls
  # between two swaps), CPU over the wall-clock span it was read at.
  awk -v a="$s1" -v b="$s2" -v c1="$c1" -v c2="$c2" -v w1="${w1/,/.}" -v w2="${w2/,/.}" \
    -v hz="$pacing_hz" 'BEGIN { split(a, x, " "); split(b, y, " ");
      fps = (y[1] - x[1]) / (y[2] - x[2]); cores = (c2 - c1) / hz / (w2 - w1);
      printf "%.1f %.3f %.2f\n", fps, cores, 1000 * cores / fps }' >"$ARBOR_TMP/$name.figures"
  grep -m1 '^frame pacing: ' "$ARBOR_TMP/piece.err" >"$ARBOR_TMP/$name.line" ||
    servers_fail "$name: no frame pacing line on stderr"
  quit_piece 10
}
