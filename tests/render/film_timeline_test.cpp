// The film's work in the order of its virtual time: every block and every
// frame once, each at its moment, the earlier first.
#include "render/film_timeline.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

TEST(FilmTimeline, TheLengthIsCoveredByWholeFramesAndBlocks) {
  struct Case {
    double seconds;
    int fps;
    unsigned rate;
    FilmLength expected;
  };
  const Case cases[] = {
      {66.002, 30, 44100, {1981, 2910688, 5685}},  // 60.002 s of song and 6 s of tail
      {10.0, 30, 44100, {300, 441000, 862}},       // whole frames: none past the end
      {1.0, 24, 48000, {24, 48000, 94}},
      {0.5, 60, 8000, {30, 4000, 8}},
      // An empty song with no tail: one frame and its sound, so the film
      // still has a picture to show and a sound to put under it.
      {0.0, 30, 44100, {1, 1470, 3}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.seconds);
    const FilmLength length = filmLength(c.seconds, c.fps, c.rate, 512);
    EXPECT_EQ(length.frames, c.expected.frames);
    EXPECT_EQ(length.samples, c.expected.samples);
    EXPECT_EQ(length.blocks, c.expected.blocks);
    // The pictures last the length within one frame, the sound within a sample.
    const double covered = c.seconds > 0.0 ? c.seconds : 1.0 / c.fps;
    EXPECT_LT(std::abs(static_cast<double>(length.frames) / c.fps - covered), 1.0 / c.fps);
    EXPECT_GE(length.blocks * 512, length.samples);
  }
}

TEST(FilmTimeline, BlocksAndFramesComeInTheOrderOfTheirMoments) {
  for (const int fps : {24, 25, 30, 60}) {
    SCOPED_TRACE(fps);
    const FilmLength length = filmLength(3.0, fps, 44100, 512);
    FilmTimeline timeline(length, fps, 44100, 512);
    std::uint64_t blocks = 0, frames = 0;
    double last = 0.0;
    for (FilmTimeline::Step s = timeline.next(); s.kind != FilmTimeline::Kind::end; s = timeline.next()) {
      EXPECT_GE(s.seconds, last);
      last = s.seconds;
      if (s.kind == FilmTimeline::Kind::block) {
        EXPECT_EQ(s.index, blocks++);
        EXPECT_DOUBLE_EQ(s.seconds, s.index * 512.0 / 44100.0);
      } else {
        EXPECT_EQ(s.index, frames++);
        EXPECT_DOUBLE_EQ(s.seconds, static_cast<double>(s.index) / fps);
      }
    }
    EXPECT_EQ(blocks, length.blocks);
    EXPECT_EQ(frames, length.frames);
    EXPECT_EQ(timeline.next().kind, FilmTimeline::Kind::end);
  }
}

TEST(FilmTimeline, AtOneMomentTheBlockGoesFirst) {
  // 3 frames a second and blocks of 1 frame at 3 Hz: every moment has both.
  FilmTimeline timeline(FilmLength{3, 3, 3}, 3, 3, 1);
  std::vector<FilmTimeline::Kind> kinds;
  for (FilmTimeline::Step s = timeline.next(); s.kind != FilmTimeline::Kind::end; s = timeline.next())
    kinds.push_back(s.kind);
  using K = FilmTimeline::Kind;
  EXPECT_EQ(kinds, (std::vector<K>{K::block, K::frame, K::block, K::frame, K::block, K::frame}));
}

}  // namespace
