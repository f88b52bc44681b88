// The order of a film's work over its virtual time: the sound in blocks of
// the stream's size at the sample rate, the pictures at the frame rate,
// each at its own moment, the earlier first. At one moment the block goes
// first; neither changes what the other shows (a block sounds the voices'
// commands so far, a frame draws the growth so far), so the choice only
// fixes the order for good. Moments are counted in whole blocks and frames
// from the start, compared in integers: no sum of periods drifts.
#pragma once

#include <cstdint>

struct FilmLength {
  std::uint64_t frames;   // pictures: the first at 0, the last less than a frame before the end
  std::uint64_t samples;  // sound frames kept: the length at the sample rate
  std::uint64_t blocks;   // sound blocks mixed: enough to hold every sample kept
};

// `seconds` of film: the pictures and blocks that cover it.
FilmLength filmLength(double seconds, int fps, unsigned sampleRate, unsigned blockFrames);

class FilmTimeline {
 public:
  enum class Kind { block, frame, end };
  struct Step {
    Kind kind;
    std::uint64_t index;  // of the block or the frame, from 0
    double seconds;       // its moment of virtual time
  };

  FilmTimeline(const FilmLength& length, int fps, unsigned sampleRate, unsigned blockFrames);
  // The next piece of work; Kind::end once all are done.
  Step next();

 private:
  FilmLength length;
  std::uint64_t fps;
  std::uint64_t sampleRate;
  std::uint64_t blockFrames;
  std::uint64_t block = 0;
  std::uint64_t frame = 0;
};
