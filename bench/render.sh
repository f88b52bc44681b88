#!/usr/bin/env bash
# The offline render's speed: wall time over the film's length for a real
# song of 60 s (OpenTTD's openmsx set, Debian's openttd-openmsx), with all
# of its channels growing the forest, at 1000x750 and 1920x1080, 30 frames
# a second and a tail of 6 s. Targets: at most 0.5 at 1000x750, at most 1.0
# at 1920x1080. Each render's closing line tells where its time went (the
# drawing's calls, the wait for GL and the read-back, the sound's mix,
# the waits for ffmpeg, and the colours made on the shipper's thread
# beside them); the CPU time of the render and its ffmpegs comes from
# time(1). The fastest of RUNS renders of each size is taken.
#
#   bench/render.sh BUILD_DIR [RUNS]
set -uo pipefail
build="$(cd "${1:?usage: $0 BUILD_DIR [RUNS]}" && pwd)"
runs=${2:-2}
song=${ARBOR_SONG:-/usr/share/games/openttd/baseset/openmsx/5432gone_redfarn.mid}
[ -f "$song" ] || { echo "no song at $song: apt-get install openttd-openmsx" >&2; exit 1; }
work=$(mktemp -d "${TMPDIR:-/tmp}/arbor_render_bench.XXXXXX")
trap 'rm -rf "$work"' EXIT

echo "cores: $(nproc); load average before: $(cut -d' ' -f1-3 /proc/loadavg)"
for size in 1000x750 1920x1080; do
  best=""
  for ((run = 1; run <= runs; run++)); do
    (cd "$build/stage/sounds" && /usr/bin/time -f 'cpu %U %S' -o "$work/time.txt" ../../arborvance \
      --render "$work/film.mp4" --midi-file "$song" --channel all --seed 1 --size "$size") 2>"$work/err.txt" ||
      { tail -n 2 "$work/err.txt" >&2; exit 1; }
    line=$(grep '^arborvance: rendered' "$work/err.txt")
    wall=$(sed 's/.* in \([0-9.]*\) s (.*/\1/' <<<"$line")
    film=$(sed 's/.*frames, \([0-9.]*\) s of film.*/\1/' <<<"$line")
    cpu=$(awk '{ print $2 + $3 }' "$work/time.txt")
    echo "run $run $size: $(awk -v w="$wall" -v f="$film" 'BEGIN { printf "%.3f", w / f }') of the film's length," \
      "CPU $cpu s; ${line#arborvance: }"
    if [ -z "$best" ] || awk -v w="$wall" -v b="$best" 'BEGIN { exit !(w < b) }'; then best=$wall; fi
  done
  awk -v w="$best" -v f="$film" -v s="$size" -v t="$([ "$size" = 1000x750 ] && echo 0.5 || echo 1.0)" \
    'BEGIN { printf "render %s: %.1f s for %.2f s of film, %.3f of its length (target <= %s)\n", s, w, f, w / f, t }'
done
echo "load average after: $(cut -d' ' -f1-3 /proc/loadavg)"
