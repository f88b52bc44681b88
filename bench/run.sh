#!/usr/bin/env bash
# Builds the benchmarks in a Release folder and runs all six figures, each
# against its floor or target where it has one:
#   1. the mix callback per output frame against the generators it is made of;
#   2. the frame in the window and full screen, batched against the literal
#      drawing (empty scene, one growing tree, the full forest) and against
#      the floor (a textured quad; that quad and the forest's triangles in
#      one call), each layer of the frame alone, and frames per second and
#      CPU time per frame paced and back to back;
#   3. note-on to sound through JACK, in frames;
#   4. start-up to the first frame;
#   5. the empty scene paced at 60 frames per second against unpaced: CPU
#      time per second and per frame;
#   6. the offline render's wall time over the film's length at two sizes;
#   7. the climax in the piece itself on a 1920 x 1080 screen: the full
#      forest in the window and full screen, paced and unpaced, and the
#      empty scene: frames per second, cores busy, CPU time per frame;
#   8. note-on to sound at a PipeWire sink through ALSA's default and
#      through pw-jack, against a click sent through the same sink.
# Installs what it needs (Google Benchmark among them), as ./test does.
# Takes about fourteen minutes; the climax alone about five.
#
#   bench/run.sh [BUILD_DIR]     (default: build-bench beside this folder)
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
build="${1:-$here/../build-bench}"
source "$here/../scripts/common.sh"
ensure_packages "${ARBOR_BUILD_PACKAGES[@]}" libbenchmark-dev libx11-dev xvfb jackd2 ffmpeg openttd-openmsx \
  pipewire pipewire-bin pipewire-jack pipewire-alsa pipewire-pulse wireplumber dbus sox

cmake -S "$here/.." -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" -j"$(nproc)" --target arborvance arbor_assets arborvance_bench \
  arborvance_frame_bench arbor_latency arbor_route_latency arbor_first_frame arbor_midi_send arbor_swap_counter >/dev/null

# The fastest repetition of each benchmark and the figures, without the other statistics.
summary() { grep -vE '_(mean|median|stddev|cv) |^$'; }

echo "== 1. The mix (Google Benchmark, fastest of 12 interleaved repetitions)"
"$build/bench/arborvance_bench" 2>&1 | summary
echo
echo "== 2. The frame (Google Benchmark under a private Xvfb)"
"$build/bench/arborvance_frame_bench" 2>&1 | summary
echo
echo "== 3. Note to sound (50 notes, JACK dummy driver, 512-frame periods; target <= 512 frames at the 95th percentile)"
"$here/latency.sh" "$build" --notes 50
echo
echo "== 4. Start-up (target: first frame <= 0.5 s)"
"$here/startup.sh" "$build" 5 | grep -E '^(run|start-up)'
echo
echo "== 5. Frame pacing (empty scene, 4 s of each)"
"$here/pacing.sh" "$build"
echo "== 6. The offline render (a song of 242 s that finishes the forest; targets: <= 0.5 of its length at 1920x1080, <= 1.0 at 3840x2160)"
"$here/render.sh" "$build" 1
echo
echo "== 7. The climax (1920 x 1080 screen, 5 s of each)"
"$here/climax.sh" "$build"
echo
echo "== 8. Note to sound at a PipeWire sink (20 notes, 48 kHz, quantum 1024; target: the bare piece's route within 1024 frames of the lowest)"
"$here/route_latency.sh" "$build" 20 2>&1 | grep -E '^(alsa|jack|bare) '
