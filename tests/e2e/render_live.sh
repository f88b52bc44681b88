#!/usr/bin/env bash
# The render against the live piece: the same song, seed and channels
# played live (--midi-file, recorded with --record) and rendered. The same
# number of trees finished at the end, and the sound's level second by
# second as near the live run's as a second live run's is.
#
# The granular layer keys on and off at each depth step by a draw of
# rand(), which the audio thread's granulators share, so no two live runs
# draw alike: two live runs of one file and seed differ by up to 4 dB in
# some seconds, and by 0.6 to 1 dB in the median second. So the render is
# held to the live runs' own agreement, wherever both sides are above
# -40 dBFS: its median difference at most 0.5 dB past theirs, its share of
# seconds within 1 dB no smaller by more than a few seconds' worth, its
# largest difference at most 1 dB past theirs. Each is taken against the
# live run the render is nearer by that measure: either live run holds
# draws of its own where the render and the other agree, while a fault of
# the render's own is as far from both. The seed's forest grows only trees
# of the quiet granular layers (types 1 and 2, at 0.04) in the song's
# length, so the tonal layers lead.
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
for run in 1 2; do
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
levels live2 live1
v() { e2e_value "$work/$1.txt" "$2"; }
# nearer KEY least|most: the render's figure against the live run it is
# nearer by KEY, the least or the most of the two.
nearer() {
  awk -v a="$(v film-live1 "$1")" -v b="$(v film-live2 "$1")" -v way="$2" \
    'BEGIN { print ((way == "least") == (a + 0 < b + 0)) ? a : b }'
}
median=$(nearer median_db least) within=$(nearer within_1db most) most=$(nearer most_db least)
e2e_check "$(v film-live1 compared) >= ${length%.*} - 2" "only $(v film-live1 compared) seconds compared"
e2e_check "$median <= $(v live2-live1 median_db) + 0.5" \
  "the render's levels differ from both live runs' by $median dB or more in the median second"
e2e_check "$within >= $(v live2-live1 within_1db) - 0.15" \
  "fewer seconds of the render than of a second live run are within 1 dB of either live run"
e2e_check "$most <= $(v live2-live1 most_db) + 1" \
  "the render's levels differ from both live runs' by $most dB or more in some second"
e2e_log "pass: $render_trees trees all three ways; levels against the nearer live run: render median $median dB," \
  "$within within 1 dB, at most $most; a second live run against the first" \
  "$(v live2-live1 median_db), $(v live2-live1 within_1db), $(v live2-live1 most_db)"
