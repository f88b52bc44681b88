#include "render/film_timeline.h"

#include <cmath>

FilmLength filmLength(double seconds, int fps, unsigned sampleRate, unsigned blockFrames) {
  FilmLength length{};
  // An empty song with no tail is still a film: its one frame, and the
  // sound under it. A film with no picture is no film to any player.
  if (!(seconds > 0.0)) seconds = 1.0 / fps;
  // A length a rounding above a whole frame or sample is that whole one.
  constexpr double kRounding = 1e-9;
  length.frames = static_cast<std::uint64_t>(std::ceil(seconds * fps - kRounding));
  length.samples = static_cast<std::uint64_t>(std::llround(seconds * sampleRate));
  length.blocks = (length.samples + blockFrames - 1) / blockFrames;
  return length;
}

FilmTimeline::FilmTimeline(const FilmLength& film, int framesPerSecond, unsigned rate, unsigned frames)
    : length(film), fps(static_cast<std::uint64_t>(framesPerSecond)), sampleRate(rate), blockFrames(frames) {}

FilmTimeline::Step FilmTimeline::next() {
  const bool blocksLeft = block < length.blocks;
  const bool framesLeft = frame < length.frames;
  if (!blocksLeft && !framesLeft) return {Kind::end, 0, 0.0};
  // Block b starts at b * blockFrames / sampleRate, frame f at f / fps:
  // the block is no later when b * blockFrames * fps <= f * sampleRate.
  const bool blockFirst = blocksLeft && (!framesLeft || block * blockFrames * fps <= frame * sampleRate);
  if (blockFirst) {
    const Step step{Kind::block, block, static_cast<double>(block * blockFrames) / static_cast<double>(sampleRate)};
    ++block;
    return step;
  }
  const Step step{Kind::frame, frame, static_cast<double>(frame) / static_cast<double>(fps)};
  ++frame;
  return step;
}
