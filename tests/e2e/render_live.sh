#!/usr/bin/env bash
# The render against the live piece: the same song, seed and channels
# played live (--midi-file, recorded with --record) three times and
# rendered once. The same number of trees finished at the end, and the
# sound's level second by second as near the live runs' as they are to
# each other.
#
# The granular layer keys on and off at each depth step by a draw of
# rand(), which the audio thread's granulators share, so no two live runs
# draw alike: two live runs of one file and seed differ by up to 4 dB in
# some seconds, and by 0.5 to 1 dB in the median second, now and then much
# less (0.23 dB once, where the render lay 0.82 dB from both). So the
# render is held to the live runs' own agreement, wherever both sides are
# above -40 dBFS, as if it were a fourth live run: each figure taken
# against the three live runs and the middle of the three kept; the
# render's median difference at most 0.5 dB past the middle of the three
# pairs of live runs', its share of seconds within 1 dB no smaller than
# theirs by more than a few seconds' worth, its largest difference in any
# second at most 1 dB past the largest the live runs reach between them
# (a second's extreme, which runs from 2.6 to 5.9 dB between two live
# runs: a glitch of the render's is far past it). The middle of three
# stands whatever one run drew, while a fault of the render's own is as
# far from all three. The seed's forest grows only trees of the quiet
# granular layers (types 1 and 2, at 0.04) in the song's length, so the
# tonal layers lead.
source "$(dirname "$0")/lib.sh"
e2e_args "$@"
work=$E2E_WORK
song=${ARBOR_SONG:-/usr/share/games/openttd/baseset/openmsx/5432gone_redfarn.mid}
[ -f "$song" ] || e2e_fail "no song at $song: install openttd-openmsx (./test does)"
tail_seconds=6
options=(--midi-file "$song" --channel all --seed 26)

(cd "$E2E_SOUNDS" && env -u DISPLAY -u JACK_DEFAULT_SERVER "$E2E_PIECE" --render "$work/film.mp4" \
  "${options[@]}" --size 1000x750 --tail "$tail_seconds") >"$work/render.out" 2>"$work/render.err" ||
  e2e_fail "the render failed: $(tail -n 2 "$work/render.err")"
e2e_log "render: $(tail -n 1 "$work/render.err")"
length=$(sed -n 's/^MIDI file: [0-9]* messages, \([0-9.]*\) s$/\1/p' "$work/render.err")
render_trees=$(grep -cxE '[0-9]+' "$work/render.err")
e2e_check "$render_trees > 0" "no tree finished in the render"

e2e_start_jack
e2e_start_x
# The recording's header tells its length only once it is finished: until
# then its size does, 8 bytes a frame after a header of 44. The file starts
# once the piece is up, a moment after the recording: a few seconds more
# hold the song and its tail.
played() {
  e2e_gone "$E2E_PID_piece" && e2e_fail "the piece ended early"
  awk -v b="$(stat -c %s "$1" 2>/dev/null || echo 0)" -v l="$length" -v t="$tail_seconds" \
    'BEGIN { exit !((b - 44) / 8 / 44100 > l + t + 4) }'
}
for run in 1 2 3; do
  e2e_start_program piece "$E2E_SOUNDS" "$E2E_PIECE" "${options[@]}" --record "$work/live$run.wav"
  e2e_wait_until 30 grep -q '^stream latency: ' "$work/piece.out" || e2e_fail "the piece did not start its stream"
  e2e_wait_until $((${length%.*} + tail_seconds + 60)) played "$work/live$run.wav" ||
    e2e_fail "live run $run did not reach the song's end"
  e2e_quit 10
  e2e_check_range "$work/live$run.wav"
  live_trees=$(grep -cxE '[0-9]+' "$work/piece.err")
  e2e_log "trees finished: live run $run $live_trees, rendered $render_trees"
  [ "$live_trees" -eq "$render_trees" ] || e2e_fail "$live_trees trees finished in live run $run, $render_trees in the render"
done

levels() {
  "$E2E_PROBE" "$work/$1.wav" levels "$work/$2.wav" >"$work/$1-$2.txt" || e2e_fail "wav probe levels"
  sed "s/^/  $1 against $2: /" "$work/$1-$2.txt" >&2
}
levels film live1
levels film live2
levels film live3
levels live2 live1
levels live3 live1
levels live3 live2
v() { e2e_value "$work/$1.txt" "$2"; }
# middle KEY COMPARISON...: the middle of the three comparisons' KEY;
# largest KEY COMPARISON...: the largest.
middle() {
  local key=$1
  shift
  for c in "$@"; do v "$c" "$key"; done | sort -g | sed -n 2p
}
largest() {
  local key=$1
  shift
  for c in "$@"; do v "$c" "$key"; done | sort -g | tail -n 1
}
renders=(film-live1 film-live2 film-live3) lives=(live2-live1 live3-live1 live3-live2)
for key in median_db within_1db most_db; do
  eval "render_$key=$(middle $key "${renders[@]}")"
done
live_median_db=$(middle median_db "${lives[@]}") live_within_1db=$(middle within_1db "${lives[@]}")
live_most_db=$(largest most_db "${lives[@]}")
e2e_check "$(v film-live1 compared) >= ${length%.*} - 2" "only $(v film-live1 compared) seconds compared"
e2e_check "$render_median_db <= $live_median_db + 0.5" \
  "the render's levels differ from the live runs' by $render_median_db dB in the median second"
e2e_check "$render_within_1db >= $live_within_1db - 0.15" \
  "fewer seconds of the render than of a live run are within 1 dB of the other live runs"
e2e_check "$render_most_db <= $live_most_db + 1" \
  "the render's levels differ from the live runs' by $render_most_db dB in some second"
e2e_log "pass: $render_trees trees all four ways; levels, the middle of three against the live runs: render" \
  "median $render_median_db dB, $render_within_1db within 1 dB, at most $render_most_db; the live runs" \
  "against each other $live_median_db, $live_within_1db, and at most $live_most_db"
