#!/usr/bin/env bash
# A song rendered to PNGs twice, once drawn literally (ARBORVANCE_DRAW=
# immediate) and once as the piece draws it, a frame a second, with one
# seed: each pair of frames held to the same-pictures rule. Eight notes held
# and struck again every 10 s for four minutes grow tree after tree, the
# camera gliding back after each, to the whole forest at the end.
#   render_same_pictures.sh PIECE SENDER PROBE SOUNDS SAME_PICTURES
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/midi_file_writer.sh"
same_pictures=$(realpath -- "$5")
e2e_args "${@:1:4}"
work=$E2E_WORK
unset DISPLAY JACK_DEFAULT_SERVER

notes=(3c 40 43 47 48 4c 4f 53) events=()
for ((strike = 0; strike < 24; strike++)); do
  for n in "${notes[@]}"; do events+=(0 "90 $n 5a"); done
  events+=(9600 "80 ${notes[0]} 00")
  for n in "${notes[@]:1}"; do events+=(0 "80 $n 00"); done
done
events+=(0 'ff 2f 00')
midi_file 0 480 "$work/song.mid" "$(midi_track "${events[@]}")"

for way in immediate batched; do
  if [ "$way" = immediate ]; then draw=immediate; else draw=""; fi
  (cd "$E2E_SOUNDS" && ARBORVANCE_DRAW=$draw exec "$E2E_PIECE" --render "$work/$way/%05d.png" \
    --midi-file "$work/song.mid" --seed 3 --size 1000x750 --fps 1 --tail 1) >"$work/$way.out" 2>"$work/$way.err" ||
    { cat "$work/$way.err" >&2; e2e_fail "the $way render failed"; }
  mkdir -p "$work/$way-ppm"
  ffmpeg -nostdin -loglevel error -i "$work/$way/%05d.png" -f image2 "$work/$way-ppm/%05d.ppm" ||
    e2e_fail "the $way frames cannot be read"
done
[ "$(ls "$work/immediate-ppm" | wc -l)" -ge 240 ] || e2e_fail "fewer than 240 frames: $(ls "$work/immediate-ppm" | wc -l)"
"$same_pictures" --sequences "$work/immediate-ppm" "$work/batched-ppm" >"$work/verdicts.txt" ||
  { cat "$work/verdicts.txt" >&2; e2e_fail "the render's pictures differ drawn the two ways"; }
sed 's/^/  /' "$work/verdicts.txt" | tail -n 4 >&2
e2e_log "pass: $(grep -c ' same$' "$work/verdicts.txt") frames of a render the same drawn the two ways"
