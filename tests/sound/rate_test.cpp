// The voice's parts at the rates a stream may run at: the reverb keeps its
// delays in seconds and the granular layer its pitch and grain length.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <stk/FileWvOut.h>
#include <stk/JCRev.h>
#include <stk/Stk.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "sound/rate_true_reverb.h"
#include "sound/resampled_granulate.h"
#include "sound/synthetizer.h"

namespace {

// The library's rate for the length of a test, put back after.
class AtRate {
 public:
  explicit AtRate(double rate) : was(stk::Stk::sampleRate()) { stk::Stk::setSampleRate(rate); }
  ~AtRate() { stk::Stk::setSampleRate(was); }

 private:
  double was;
};

std::vector<double> impulseResponse(stk::JCRev& reverb, std::size_t n) {
  std::vector<double> out(n);
  for (std::size_t i = 0; i < n; ++i) out[i] = reverb.tick(i == 0 ? 1.0 : 0.0, 0);
  return out;
}

// A held 300 Hz tone, as a note is heard, stopped after 1 s: the seconds
// until the reverb's ring, in windows of 50 ms, is `db` below its level
// as the tone stops.
double ringSeconds(stk::JCRev& reverb, double rate, double db) {
  const std::size_t held = static_cast<std::size_t>(rate), window = static_cast<std::size_t>(rate / 20);
  std::vector<double> out(held + static_cast<std::size_t>(rate) * 8);
  for (std::size_t i = 0; i < out.size(); ++i)
    out[i] = reverb.tick(i < held ? 0.3 * std::sin(2 * M_PI * 300.0 * i / rate) : 0.0, 0);
  auto level = [&](std::size_t from) {
    double sum = 0.0;
    for (std::size_t i = from; i < from + window; ++i) sum += out[i] * out[i];
    return std::sqrt(sum / window);
  };
  const double start = level(held);
  for (std::size_t from = held; from + window <= out.size(); from += window / 5)
    if (level(from) <= start * std::pow(10.0, -db / 20)) return static_cast<double>(from - held) / rate;
  return -1.0;
}

TEST(RateTrueReverb, AtTheLibrarysOwnRateItIsTheLibrarysReverb) {
  AtRate at(44100.0);
  RateTrueReverb ours(5.0);
  stk::JCRev theirs(5.0);
  unsigned long lengths[RateTrueReverb::kDelays];
  ours.delayLengths(lengths);
  for (int i = 0; i < RateTrueReverb::kDelays; ++i)
    EXPECT_EQ(lengths[i], static_cast<unsigned long>(kReverbLengthsAt44100[i])) << "delay " << i;
  EXPECT_EQ(impulseResponse(ours, 20000), impulseResponse(theirs, 20000));
}

TEST(RateTrueReverb, AtOtherRatesItsDelaysAndItsDecayKeepTheirSeconds) {
  double reference = 0.0;
  {
    AtRate at(44100.0);
    RateTrueReverb reverb(5.0);
    reference = ringSeconds(reverb, 44100.0, 40);
  }
  for (double rate : {48000.0, 96000.0, 22050.0}) {
    AtRate at(rate);
    RateTrueReverb reverb(5.0);
    unsigned long lengths[RateTrueReverb::kDelays];
    reverb.delayLengths(lengths);
    for (int i = 0; i < RateTrueReverb::kDelays; ++i)
      EXPECT_NEAR(static_cast<double>(lengths[i]) / rate, kReverbLengthsAt44100[i] / 44100.0, 0.5 / rate + 1e-12)
          << rate << " Hz, delay " << i;
    const double seconds = ringSeconds(reverb, rate, 40);
    EXPECT_NEAR(seconds, reference, 0.05 * reference) << rate << " Hz";
  }
}

// A file of a 440 Hz sine, made at 44100 Hz as the piece's own are.
class SineFile : public ::testing::Test {
 protected:
  std::string dir;
  std::string path;
  void SetUp() override {
    char pattern[] = "/tmp/arbor_rate_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir = pattern;
    path = dir + "/sine.wav";
    AtRate at(44100.0);
    stk::Stk::showWarnings(false);
    stk::FileWvOut out(path, 1, stk::FileWrite::FILE_WAV, stk::Stk::STK_FLOAT32);
    for (int i = 0; i < 44100; ++i) out.tick(0.5 * std::sin(2 * M_PI * 440.0 * i / 44100.0));
    out.closeFile();
    stk::Stk::showWarnings(true);
  }
  void TearDown() override {
    std::remove(path.c_str());
    rmdir(dir.c_str());
  }
};

struct Grain {
  double pitch;    // Hz
  double seconds;  // from its first sound to its last
};

// The first grain of one grain voice, its timings as the piece sets them
// but with no randomness.
Grain firstGrain(const std::string& path, double rate) {
  AtRate at(rate);
  ResampledGranulate granulator;
  granulator.setVoices(1);
  granulator.setRandomFactor(0.0);
  Synthetizer::setGrainTimings(granulator);
  granulator.openResampled(path);
  std::vector<double> out(static_cast<std::size_t>(rate));
  for (double& x : out) x = granulator.tick(0);
  std::size_t first = 0;
  while (first < out.size() && out[first] == 0.0) ++first;
  // The grain ends where the silence between grains begins: a millisecond
  // of zeros (a lone zero sample inside a grain is a crossing).
  std::size_t last = first, zeros = 0;
  for (std::size_t i = first; i < out.size() && zeros < static_cast<std::size_t>(rate / 1000); ++i) {
    if (out[i] != 0.0) {
      last = i;
      zeros = 0;
    } else {
      ++zeros;
    }
  }
  // Zero crossings upward through the grain's middle half, read between
  // samples: periods counted over many cycles.
  const std::size_t from = first + (last - first) / 4, to = last - (last - first) / 4;
  double firstCrossing = -1.0, lastCrossing = -1.0;
  int periods = -1;
  for (std::size_t i = from; i + 1 < to; ++i) {
    if (out[i] < 0.0 && out[i + 1] >= 0.0) {
      const double at = static_cast<double>(i) + out[i] / (out[i] - out[i + 1]);
      if (firstCrossing < 0.0) firstCrossing = at;
      lastCrossing = at;
      ++periods;
    }
  }
  return Grain{periods * rate / (lastCrossing - firstCrossing), static_cast<double>(last - first) / rate};
}

TEST_F(SineFile, TheGranularLayerKeepsItsPitchAndItsGrainLengthAtEveryRate) {
  const Grain reference = firstGrain(path, 44100.0);
  EXPECT_NEAR(reference.pitch, 440.0, 0.01);
  EXPECT_NEAR(reference.seconds, 0.4, 0.01);
  for (double rate : {48000.0, 96000.0}) {
    const Grain grain = firstGrain(path, rate);
    EXPECT_NEAR(1200 * std::log2(grain.pitch / reference.pitch), 0.0, 1.0) << rate << " Hz: cents";
    EXPECT_NEAR(grain.seconds * 1000, reference.seconds * 1000, 1.0) << rate << " Hz: grain in ms";
  }
}

}  // namespace
