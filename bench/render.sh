#!/usr/bin/env bash
# The offline render's speed: wall time over the film's length for a song
# that finishes the forest, made here: eight notes held together, struck
# again every 10 s, 236 s long, so the film (with a tail of 6 s) lasts
# 242 s and its last minutes draw the whole forest. At 1920x1080 and at
# 3840x2160, 30 frames a second, seed 1. Targets: at most 0.5 of the film's
# length at 1920x1080, at most 1.0 at 3840x2160. Each render's closing line
# tells where its time went (the drawing's calls, the wait for GL and the
# read-back, the sound's mix, the waits for ffmpeg, and the colours made on
# the shipper's threads beside them); the CPU time and the largest memory
# of the render and its ffmpegs come from time(1). The fastest of RUNS
# renders of each size is taken. ARBOR_SONG names another song (all its
# channels heard), ARBOR_SIZES other sizes.
#
#   bench/render.sh BUILD_DIR [RUNS]
set -uo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
. "$here/../tests/e2e/midi_file_writer.sh"
build="$(cd "${1:?usage: $0 BUILD_DIR [RUNS]}" && pwd)"
runs=${2:-1}
work=$(mktemp -d "${TMPDIR:-/tmp}/arbor_render_bench.XXXXXX")
trap 'rm -rf "$work"' EXIT

# 480 ticks a quarter at 120 a minute: 960 ticks a second.
held_song() {
  local notes=(3c 40 43 47 48 4c 4f 53) events=() strike n
  for ((strike = 0; strike < 24; strike++)); do
    for n in "${notes[@]}"; do events+=(0 "90 $n 5a"); done
    local hold=$((strike == 23 ? 5760 : 9600))
    events+=("$hold" "80 ${notes[0]} 00")
    for n in "${notes[@]:1}"; do events+=(0 "80 $n 00"); done
  done
  events+=(0 'ff 2f 00')
  midi_file 0 480 "$1" "$(midi_track "${events[@]}")"
}
if [ -n "${ARBOR_SONG:-}" ]; then
  song=$ARBOR_SONG
else
  song=$work/held.mid
  held_song "$song"
fi

echo "cores: $(nproc); load average before: $(cut -d' ' -f1-3 /proc/loadavg)"
for size in ${ARBOR_SIZES:-1920x1080 3840x2160}; do
  best=""
  for ((run = 1; run <= runs; run++)); do
    (cd "$build/stage/sounds" && /usr/bin/time -f 'cpu %U %S rss %M' -o "$work/time.txt" ../../arborvance \
      --render "$work/film.mp4" --midi-file "$song" --channel all --seed 1 --size "$size") 2>"$work/err.txt" ||
      { tail -n 2 "$work/err.txt" >&2; exit 1; }
    line=$(grep '^arborvance: rendered' "$work/err.txt")
    wall=$(sed 's/.* in \([0-9.]*\) s (.*/\1/' <<<"$line")
    film=$(sed 's/.*frames, \([0-9.]*\) s of film.*/\1/' <<<"$line")
    cpu=$(awk '{ print $2 + $3 }' "$work/time.txt")
    rss=$(awk '{ printf "%.0f", $5 / 1024 }' "$work/time.txt")
    echo "run $run $size: $(awk -v w="$wall" -v f="$film" 'BEGIN { printf "%.3f", w / f }') of the film's length," \
      "CPU $cpu s, largest resident $rss MB; ${line#arborvance: }"
    if [ -z "$best" ] || awk -v w="$wall" -v b="$best" 'BEGIN { exit !(w < b) }'; then best=$wall; fi
  done
  awk -v w="$best" -v f="$film" -v s="$size" -v t="$([ "$size" = 3840x2160 ] && echo 1.0 || echo 0.5)" \
    'BEGIN { printf "render %s: %.1f s for %.2f s of film, %.3f of its length (target <= %s)\n", s, w, f, w / f, t }'
done
echo "load average after: $(cut -d' ' -f1-3 /proc/loadavg)"
