// The piece's two library callbacks once the way out has shut their gate:
// the audio callback writes silence and records nothing, and a MIDI note
// sounds no voice and grows nothing. Every test here runs with the gate
// shut, for good, which is why they have an executable of their own.
#include <gtest/gtest.h>

#include <cstddef>
#include <memory>
#include <vector>

#include "app/globals.h"
#include "app/growth_control.h"
#include "core/callback_gate.h"
#include "sound/audio_callback.h"
#include "sound/recorder.h"
#include "sound/synthetizer.h"
#include "tests/sound/sound_dir.h"
#include "tests/support/play_state.h"

namespace {

class CountingSink : public FrameSink {
 public:
  explicit CountingSink(std::size_t& frames) : frames(frames) {}
  void write(const float*, std::size_t count) override { frames += count; }
  void close() override {}

 private:
  std::size_t& frames;
};

class CallbacksAfterShut : public ::testing::Test {
 protected:
  SoundDir sounds;
  std::vector<std::unique_ptr<Synthetizer>> voices;

  void SetUp() override {
    for (int v = 0; v < kVoices; ++v) {
      voices.push_back(std::make_unique<Synthetizer>());
      g_synth[v] = voices.back().get();
    }
    resetPlayState();
    libraryCallbacks.shut();
  }
  void TearDown() override {
    for (Synthetizer*& s : g_synth) s = nullptr;
  }
};

TEST_F(CallbacksAfterShut, EveryBufferIsSilenceAndNothingIsRecorded) {
  for (int v = 0; v < kVoices; ++v) voices[v]->noteOn(220.0f * (v + 1), 0.9f);
  std::size_t recorded = 0;
  Recorder recorder(std::make_unique<CountingSink>(recorded));
  for (unsigned int n : {512u, 300u}) {
    std::vector<double> buffer(2 * n, 0.75);
    EXPECT_EQ(audioCallback(buffer.data(), nullptr, n, 0.0, 0, &recorder), 0);
    for (std::size_t i = 0; i < buffer.size(); ++i)
      ASSERT_EQ(buffer[i], 0.0) << "sample " << i << " of " << n;
  }
  recorder.stop();
  EXPECT_EQ(recorded, 0u);
}

TEST_F(CallbacksAfterShut, ANoteSoundsNoVoiceAndGrowsNothing) {
  std::vector<unsigned char> chord = {0x90, 60, 100, 0x90, 64, 100, 0x90, 67, 100};
  midiCallback(0.0, &chord, nullptr);
  for (int v = 0; v < kVoices; ++v) EXPECT_EQ(g_soundNote[v], -1) << "voice " << v;
  EXPECT_FALSE(g_keepGrowing || g_keepGrowing1 || g_keepGrowing2);
  EXPECT_EQ(g_midiQ.getNextMidiEvent(), nullptr);
}

}  // namespace
