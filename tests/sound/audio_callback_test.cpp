#include "sound/audio_callback.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <vector>

#include "app/globals.h"
#include "sound/recorder.h"
#include "sound/synthetizer.h"
#include "tests/sound/sound_dir.h"

namespace {

constexpr double kGuard = 12345.0;
constexpr unsigned int kGuardSlots = 16;

// Eight voices in g_synth, and eight identical voices outside it that the
// test drives the same way to know what each one outputs.
class AudioCallbackTest : public ::testing::Test {
 protected:
  SoundDir sounds;
  std::vector<std::unique_ptr<Synthetizer>> mixed, reference;

  void SetUp() override {
    for (int v = 0; v < kVoices; ++v) {
      mixed.push_back(std::make_unique<Synthetizer>());
      reference.push_back(std::make_unique<Synthetizer>());
      g_synth[v] = mixed.back().get();
    }
  }
  void TearDown() override {
    for (Synthetizer*& s : g_synth) s = nullptr;
  }

  void noteOn(int v, float frequency, float amplitude) {
    mixed[v]->noteOn(frequency, amplitude);
    reference[v]->noteOn(frequency, amplitude);
  }

  // One callback of n frames into a buffer with garbage in it and guard
  // values after it; checks the guards and returns the 2n samples.
  std::vector<double> callback(unsigned int n, void* userData = nullptr) {
    std::vector<double> buffer(2 * n + kGuardSlots, kGuard);
    EXPECT_EQ(audioCallback(buffer.data(), nullptr, n, 0.0, 0, userData), 0);
    for (unsigned int i = 2 * n; i < buffer.size(); ++i) {
      EXPECT_EQ(buffer[i], kGuard) << "written past the buffer at " << i;
    }
    buffer.resize(2 * n);
    return buffer;
  }

  // What the mix must be: voice by voice, each divided by 8, in this order.
  std::vector<double> expectedLeft(unsigned int n) {
    std::vector<double> left(n, 0.0);
    for (int v = 0; v < kVoices; ++v) {
      for (unsigned int f = 0; f < n; ++f) left[f] += reference[v]->tick() / kVoices;
    }
    return left;
  }
};

TEST_F(AudioCallbackTest, SilenceBeforeAnyNoteIsAllZeros) {
  for (int round = 0; round < 20; ++round) {
    for (double x : callback(512)) ASSERT_EQ(x, 0.0);
  }
}

TEST_F(AudioCallbackTest, OneVoiceAloneIsAnEighthOnBothChannels) {
  noteOn(3, 440.0f, 0.5f);
  for (int round = 0; round < 10; ++round) {
    const std::vector<double> out = callback(512);
    for (unsigned int f = 0; f < 512; ++f) {
      const double x = reference[3]->tick();
      ASSERT_EQ(out[2 * f], x / kVoices) << "frame " << f;
      ASSERT_EQ(out[2 * f + 1], x / kVoices) << "frame " << f;
    }
  }
}

TEST_F(AudioCallbackTest, EightVoicesMixVoiceByVoiceIntoBothChannels) {
  for (int v = 0; v < kVoices; ++v) noteOn(v, 110.0f * (v + 1), 0.1f * (v + 1));
  // A buffer size other than the requested 512 fills exactly its frames.
  for (unsigned int n : {300u, 512u, 1u, 300u}) {
    const std::vector<double> out = callback(n);
    const std::vector<double> left = expectedLeft(n);
    bool sounding = false;
    for (unsigned int f = 0; f < n; ++f) {
      ASSERT_EQ(out[2 * f], left[f]) << "frame " << f << " of " << n;
      ASSERT_EQ(out[2 * f + 1], out[2 * f]) << "frame " << f << " of " << n;
      sounding = sounding || out[2 * f] != 0.0;
    }
    EXPECT_TRUE(sounding || n == 1);
  }
}

class KeepingSink : public FrameSink {
 public:
  explicit KeepingSink(std::vector<float>& kept) : kept(kept) {}
  void write(const float* interleaved, std::size_t frames) override {
    kept.insert(kept.end(), interleaved, interleaved + 2 * frames);
  }
  void close() override {}

 private:
  std::vector<float>& kept;
};

TEST_F(AudioCallbackTest, ARecorderGetsEveryBufferAsMixed) {
  std::vector<float> kept;
  Recorder recorder(std::make_unique<KeepingSink>(kept));
  noteOn(0, 220.0f, 0.8f);
  noteOn(5, 330.0f, 0.4f);
  std::vector<double> played;
  for (unsigned int n : {512u, 300u, 512u}) {
    const std::vector<double> out = callback(n, &recorder);
    played.insert(played.end(), out.begin(), out.end());
  }
  recorder.stop();
  ASSERT_EQ(kept.size(), played.size());
  for (std::size_t i = 0; i < played.size(); ++i)
    ASSERT_EQ(kept[i], static_cast<float>(played[i])) << "sample " << i;
}

// A note struck and let go before the buffer it falls in is played (a drum
// hit of 3 ms) sounds as a note of one period does, at every period; a
// note-off that comes a period or more after its note-on is not put off.
TEST_F(AudioCallbackTest, ANoteLetGoWithinOnePeriodSoundsForThatPeriod) {
  for (const unsigned period : {64u, 512u, 1024u}) {
    SCOPED_TRACE(period);
    Synthetizer& played = *mixed[2];
    Synthetizer& held = *reference[2];
    played.noteOn(440.0f, 0.8f);
    played.noteOff();
    held.noteOn(440.0f, 0.8f);
    double playedPeak = 0.0;
    double heldPeak = 0.0;
    const unsigned rounds = 44100 / period;
    for (unsigned round = 0; round < rounds; ++round) {
      const std::vector<double> out = callback(period);
      for (unsigned f = 0; f < period; ++f) {
        playedPeak = std::max(playedPeak, std::abs(out[2 * f]) * kVoices);
        heldPeak = std::max(heldPeak, std::abs(held.tick()));
      }
      if (round == 0) held.noteOff();
    }
    EXPECT_GT(playedPeak, 0.001) << "the short note was not heard";
    EXPECT_GE(playedPeak, heldPeak * std::pow(10.0, -3.0 / 20.0)) << "more than 3 dB under a note of one period";
  }
}

TEST_F(AudioCallbackTest, ANoteOffAPeriodAfterItsNoteOnIsNotPutOff) {
  noteOn(4, 330.0f, 0.6f);
  callback(256);
  for (int f = 0; f < 256; ++f) reference[4]->tick();
  mixed[4]->noteOff();
  reference[4]->noteOff();
  const std::vector<double> out = callback(256);
  EXPECT_EQ(mixed[4]->noteEnvelopeState(), stk::ADSR::RELEASE);
  for (unsigned f = 0; f < 256; ++f) ASSERT_EQ(out[2 * f], reference[4]->tick() / kVoices) << "frame " << f;
}

// setHarmonics is heard from the first frame of the next block through the
// callback: the mix is, frame for frame, that of a voice whose block was
// started by hand after the same change, and no longer the unchanged one's.
TEST_F(AudioCallbackTest, NewHarmonicsAreHeardFromTheNextBlock) {
  Synthetizer changed;
  noteOn(1, 220.0f, 0.8f);
  changed.noteOn(220.0f, 0.8f);
  callback(512);
  for (unsigned f = 0; f < 512; ++f) {
    reference[1]->tick();
    changed.tick();
  }
  // The count is drawn with rand: a seed whose draw differs from the one
  // harmonic a voice starts with.
  unsigned seed = 1;
  for (;; ++seed) {
    std::srand(seed);
    if (std::rand() % 10 != 1) break;
  }
  std::srand(seed);
  mixed[1]->setHarmonics();
  std::srand(seed);
  changed.setHarmonics();
  changed.startBlock(512);
  const std::vector<double> out = callback(512);
  bool differs = false;
  for (unsigned f = 0; f < 512; ++f) {
    const double x = changed.tick();
    ASSERT_EQ(out[2 * f], x / kVoices) << "frame " << f;
    differs = differs || x != reference[1]->tick();
  }
  EXPECT_TRUE(differs) << "the new harmonics were not heard";
}

}  // namespace
