#include "app/growth_control.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <stk/ADSR.h>

#include "app/globals.h"
#include "core/clock.h"
#include "sound/audio_callback.h"
#include "sound/synthetizer.h"
#include "tests/sound/sound_dir.h"
#include "tests/sound/synth_test_util.h"
#include "tests/support/play_state.h"
#include "tree/tree.h"

namespace {

using Bytes = std::vector<unsigned char>;

// Eight real voices over test-made sound files, and the shared state as
// start-up leaves it before the first MIDI message.
class GrowthControlTest : public ::testing::Test {
 protected:
  SoundDir sounds;
  std::vector<std::unique_ptr<Synthetizer>> voices;
  std::vector<std::unique_ptr<Tree>> ownedTrees;

  void SetUp() override {
    for (int v = 0; v < kVoices; ++v) {
      voices.push_back(std::make_unique<Synthetizer>());
      g_synth[v] = voices.back().get();
    }
    resetPlayState();
    numTrees.store(0, std::memory_order_release);
    currTree = 0;
    trees.clear();
  }
  void TearDown() override {
    for (Synthetizer*& s : g_synth) s = nullptr;
    numTrees.store(0, std::memory_order_release);
    trees.clear();
  }

  static void send(Bytes bytes) { midiCallback(0.0, &bytes, nullptr); }
  static void press(int note, int velocity = 100) { send({0x90, (unsigned char)note, (unsigned char)velocity}); }
  static void release(int note) { send({0x80, (unsigned char)note, 64}); }

  // Lets voice v take in its waiting commands.
  Synthetizer& applied(int v) {
    voices[v]->tick();
    return *voices[v];
  }
  static int level() {
    const int set = g_keepGrowing + g_keepGrowing1 + g_keepGrowing2;
    if (set > 1) return -1;
    return g_keepGrowing ? 1 : g_keepGrowing1 ? 2 : g_keepGrowing2 ? 3 : 0;
  }
  bool sounding(int v) {
    const int s = applied(v).noteEnvelopeState();
    return s == stk::ADSR::ATTACK || s == stk::ADSR::DECAY || s == stk::ADSR::SUSTAIN;
  }
  bool released(int v) { return applied(v).noteEnvelopeState() == stk::ADSR::RELEASE; }
  bool silent(int v) { return applied(v).noteEnvelopeState() == stk::ADSR::IDLE; }

  // A row of trees of the given types, published as start-up does.
  void plantTrees(const std::vector<int>& types) {
    for (int type : types) {
      for (unsigned int seed = 1;; ++seed) {
        std::srand(seed);
        auto t = std::make_unique<Tree>();
        t->init();
        if (t->getType() == type) {
          trees.push_back(t.get());
          ownedTrees.push_back(std::move(t));
          break;
        }
      }
    }
    numTrees.store(static_cast<int>(trees.size()), std::memory_order_release);
  }
};

TEST_F(GrowthControlTest, NoteOnSoundsOnTheNextVoiceAndSetsLevelOne) {
  press(69, 64);
  Synthetizer& v0 = applied(0);
  EXPECT_EQ(v0.sineFrequency(), 440.0);
  EXPECT_EQ(v0.noteAmplitude(), 0.5);
  EXPECT_EQ(v0.noteEnvelopeState(), stk::ADSR::ATTACK);
  EXPECT_EQ(g_soundNote[0], 69);
  EXPECT_EQ(g_currSound.load(), 1);
  EXPECT_EQ(level(), 1);
  for (int v = 1; v < kVoices; ++v) EXPECT_TRUE(silent(v)) << "voice " << v;
}

TEST_F(GrowthControlTest, FrequencyAndAmplitudeFromNoteAndVelocity) {
  press(60, 127);
  Synthetizer& v0 = applied(0);
  EXPECT_NEAR(v0.sineFrequency(), 261.62558, 1e-4);
  EXPECT_EQ(v0.sineFrequency(), static_cast<float>(440.0 * std::pow(2.0, -9 / 12.0)));
  EXPECT_EQ(v0.noteAmplitude(), 0.9921875);
}

TEST_F(GrowthControlTest, VelocityZeroReleasesTheNoteAndSoundsNothing) {
  press(64);
  ASSERT_TRUE(sounding(0));
  press(64, 0);
  EXPECT_TRUE(released(0));
  EXPECT_EQ(g_soundNote[0], -1);
  EXPECT_EQ(g_currSound.load(), 1);
  EXPECT_TRUE(silent(1));
  EXPECT_EQ(level(), 0);
}

TEST_F(GrowthControlTest, NotesOfTheSecondChannelAreIgnored) {
  send({0x91, 60, 100});
  EXPECT_TRUE(silent(0));
  EXPECT_EQ(g_soundNote[0], -1);
  EXPECT_EQ(g_currSound.load(), 0);

  press(60);
  send({0x81, 60, 0});
  EXPECT_TRUE(sounding(0));
  EXPECT_EQ(g_soundNote[0], 60);
  EXPECT_EQ(level(), 1);
}

// Which status bytes sound a note, by the channel listened to: the kind is
// read from the high nibble, the channel from the low one.
TEST_F(GrowthControlTest, ChannelMaskingDecidesWhichNotesSound) {
  const struct {
    int listen;
    unsigned char on;
    unsigned char off;
    bool sounds;
  } cases[] = {
      {0, 0x90, 0x80, true},   {0, 0x94, 0x84, false}, {4, 0x94, 0x84, true},
      {4, 0x90, 0x80, false},  {15, 0x9F, 0x8F, true}, {15, 0x9E, 0x8E, false},
      {kAllChannels, 0x90, 0x80, true}, {kAllChannels, 0x94, 0x84, true},
      {kAllChannels, 0x9F, 0x8F, true}, {kAllChannels, 0xA4, 0xB4, false},
      {kAllChannels, 0xE0, 0xF0, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "listen " << c.listen << " status " << std::hex << int(c.on));
    resetPlayState();
    setListenChannel(c.listen);
    const int voice = 0;
    send({c.on, 60, 100});
    EXPECT_EQ(g_soundNote[voice], c.sounds ? 60 : -1);
    EXPECT_EQ(level(), c.sounds ? 1 : 0);
    // The release on the same channel frees what the note-on took.
    send({c.off, 60, 0});
    EXPECT_EQ(g_soundNote[voice], -1);
    EXPECT_EQ(level(), 0);
    voices[voice]->noteOff();
  }
}

TEST_F(GrowthControlTest, LevelFollowsTheHeldCount) {
  const struct {
    bool on;
    int note;
    int level;
  } steps[] = {{true, 60, 1},  {true, 62, 1},  {true, 64, 2},  {false, 62, 1}, {true, 65, 2},
               {true, 67, 2},  {true, 69, 2},  {true, 71, 3},  {true, 72, 3},  {false, 60, 3},
               {false, 64, 2}, {false, 65, 2}, {false, 67, 2}, {false, 69, 1}, {false, 71, 1},
               {false, 72, 0}};
  for (const auto& s : steps) {
    s.on ? press(s.note) : release(s.note);
    EXPECT_EQ(level(), s.level) << (s.on ? "on " : "off ") << s.note;
  }
  g_growth = 0.25f;
  for (int i = 0; i < 10; ++i) growthStep();
  EXPECT_EQ(g_growth.load(), 0.25f) << "no level, no growth";
}

TEST_F(GrowthControlTest, TheSameNoteTwiceTakesTwoVoicesAndOneReleaseFreesBoth) {
  press(60);
  press(60);
  EXPECT_TRUE(sounding(0));
  EXPECT_TRUE(sounding(1));
  EXPECT_EQ(g_soundNote[0], 60);
  EXPECT_EQ(g_soundNote[1], 60);
  release(60);
  EXPECT_TRUE(released(0));
  EXPECT_TRUE(released(1));
  EXPECT_EQ(g_soundNote[0], -1);
  EXPECT_EQ(g_soundNote[1], -1);
  EXPECT_EQ(level(), 0);
}

TEST_F(GrowthControlTest, TheNinthNoteTakesOverAVoiceAndTheOldReleaseFindsNothing) {
  for (int i = 0; i < 8; ++i) press(60 + i);
  EXPECT_EQ(g_currSound.load(), 0);
  press(80);
  EXPECT_EQ(g_soundNote[0], 80);
  EXPECT_EQ(applied(0).sineFrequency(), static_cast<float>(440.0 * std::pow(2.0, 11 / 12.0)));
  EXPECT_EQ(g_currSound.load(), 1);
  EXPECT_EQ(level(), 3);
  release(60);
  EXPECT_TRUE(sounding(0));
  EXPECT_EQ(g_soundNote[0], 80);
  EXPECT_EQ(level(), 3);
}

// A source that went away while a chord was held: every voice that held a
// note goes into its release, no level is left, and play goes on from the
// next voice.
TEST_F(GrowthControlTest, ReleasingEveryNoteEndsAHeldChordAndItsGrowth) {
  press(50);
  release(50);
  for (int note : {60, 62, 64, 65, 67, 69, 71}) press(note);
  for (int v = 1; v < kVoices; ++v) ASSERT_TRUE(sounding(v)) << "voice " << v;
  ASSERT_EQ(level(), 3);
  releaseEveryNote();
  EXPECT_TRUE(silent(0) || released(0)) << "voice 0 was released before";
  for (int v = 1; v < kVoices; ++v) {
    EXPECT_TRUE(released(v)) << "voice " << v;
    EXPECT_EQ(g_soundNote[v], -1) << "voice " << v;
  }
  EXPECT_EQ(level(), 0);
  g_growth = 0.25f;
  for (int i = 0; i < 10; ++i) growthStep();
  EXPECT_EQ(g_growth.load(), 0.25f) << "the tree grew on notes nobody holds";

  release(64);
  EXPECT_EQ(level(), 0);
  press(72);
  EXPECT_TRUE(sounding(0));
  EXPECT_EQ(level(), 1);
}

TEST_F(GrowthControlTest, TwoNoteOnsInOneMessageSoundAtOnceOnTwoVoices) {
  send({0x90, 60, 100, 0x90, 62, 90});
  EXPECT_EQ(applied(0).sineFrequency(), static_cast<float>(440.0 * std::pow(2.0, -9 / 12.0)));
  EXPECT_EQ(applied(1).sineFrequency(), static_cast<float>(440.0 * std::pow(2.0, -7 / 12.0)));
  EXPECT_EQ(applied(1).noteAmplitude(), 90.0f / 128.0f);
  EXPECT_EQ(g_soundNote[0], 60);
  EXPECT_EQ(g_soundNote[1], 62);
  EXPECT_EQ(g_currSound.load(), 2);
  EXPECT_EQ(level(), 1);
  EXPECT_EQ(g_midiQ.getNextMidiEvent(), nullptr) << "nothing waits for the next message";

  send({0xF8});  // a timing clock sounds nothing
  EXPECT_TRUE(silent(2));
  EXPECT_EQ(g_currSound.load(), 2);
}

// Byte patterns a broken or hostile source sends, each from the state before
// the first message with one message sent first (before) and then the one
// under test. A note counts only when both bytes after its status are data
// bytes; every voice the scan starts holds its own note number, so each
// voice that sounds is one a note-off can find.
TEST_F(GrowthControlTest, BytePatterns) {
  const struct {
    const char* name;
    Bytes before;
    Bytes message;
    std::vector<int> held;  // g_soundNote from voice 0 on; the rest -1
    int next;               // g_currSound afterwards
  } cases[] = {
      {"note-on whose note is a status byte", {}, {0x90, 0xFF, 0x40}, {}, 0},
      {"note-on whose velocity is a status byte", {}, {0x90, 0x3C, 0xF8}, {}, 0},
      {"note-off whose note is a status byte", {0x90, 0x3C, 0x40}, {0x80, 0xF8, 0x00}, {60}, 1},
      {"a system reset inside a note-off", {0x90, 0x3C, 0x40}, {0x80, 0xFF, 0x3C, 0x00}, {-1}, 1},
      {"a pedal whose value is a status byte", {0x90, 0x3C, 0x40}, {0xB0, 0x40, 0xF8, 0x80, 0x3C, 0x00}, {-1}, 1},
      {"a pedal cut short by a note-off", {0x90, 0x3C, 0x40}, {0xB0, 0x40, 0x80, 0x3C, 0x00}, {-1}, 1},
      {"an all-notes-off cut off by the message end", {0x90, 0x3C, 0x40}, {0xB0, 0x7B}, {60}, 1},
      {"an all-notes-off whose controller is a status byte", {0x90, 0x3C, 0x40}, {0xB0, 0xFB, 0x00}, {60}, 1},
      {"a note-on cut short by a note-off of another channel", {}, {0x90, 0x8C, 0x0C}, {}, 0},
      {"a note-on cut short by a note-off", {0x90, 0x3C, 0x40}, {0x90, 0x80, 0x3C, 0x00}, {-1}, 1},
      {"a timing clock inside a note-on", {}, {0x90, 0xF8, 0x3C, 0x40}, {}, 0},
      {"a timing clock before a note-on", {}, {0xF8, 0x90, 0x3C, 0x40}, {60}, 1},
      {"data bytes after a note (running status) are no note", {}, {0x90, 0x3C, 0x40, 0x3E, 0x40}, {60}, 1},
      {"an unfinished SysEx gathered with a chord",
       {},
       {0xF0, 0x01, 0x02, 0x03, 0x90, 0x3C, 0x64, 0x90, 0x40, 0x64, 0x90, 0x43, 0x64, 0xF7},
       {60, 64, 67},
       3},
      {"note-on and note-off of one note in one message", {}, {0x90, 0x3C, 0x64, 0x80, 0x3C, 0x00}, {-1}, 1},
      {"note-on and velocity 0 of one note in one message", {}, {0x90, 0x3C, 0x64, 0x90, 0x3C, 0x00}, {-1}, 1},
      {"the same note twice in one message", {}, {0x90, 0x3C, 0x64, 0x90, 0x3C, 0x50}, {60, 60}, 2},
      {"nine note-ons in one message",
       {},
       {0x90, 60, 1, 0x90, 61, 1, 0x90, 62, 1, 0x90, 63, 1, 0x90, 64, 1, 0x90, 65, 1, 0x90, 66, 1, 0x90, 67,
        1, 0x90, 68, 1},
       {68, 61, 62, 63, 64, 65, 66, 67},
       1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    resetPlayState();
    for (auto& v : voices) v->noteOff();
    if (!c.before.empty()) send(c.before);
    send(c.message);
    int held = 0;
    for (int v = 0; v < kVoices; ++v) {
      const int note = v < static_cast<int>(c.held.size()) ? c.held[v] : -1;
      EXPECT_EQ(g_soundNote[v], note) << "voice " << v;
      EXPECT_EQ(sounding(v), note != -1) << "voice " << v;
      if (note != -1) {
        ++held;
        EXPECT_EQ(applied(v).sineFrequency(), static_cast<float>(440.0 * std::pow(2.0, (note - 69) / 12.0)))
            << "voice " << v;
      }
    }
    EXPECT_EQ(g_currSound.load(), c.next);
    EXPECT_EQ(level(), held == 0 ? 0 : held <= 2 ? 1 : held <= 5 ? 2 : 3);
  }
}

Bytes on(int channel, int note) { return {(unsigned char)(0x90 | channel), (unsigned char)note, 100}; }
Bytes off(int channel, int note) { return {(unsigned char)(0x80 | channel), (unsigned char)note, 0}; }
Bytes cc(int channel, int controller, int value = 0) {
  return {(unsigned char)(0xB0 | channel), (unsigned char)controller, (unsigned char)value};
}
const Bytes kSystemReset = {0xFF};

// What a voice is after a run of messages.
enum class Voice {
  kIdle,      // never played
  kHeld,      // its key down
  kPedal,     // its key up, held by the pedal
  kReleased,  // in its envelope's release
  kCut,       // faded out at once, its reverb emptied
};

// The pedal, All Notes Off, All Sound Off, System Reset and Reset All
// Controllers, each on the channel listened to and on another, and notes
// of two channels on one number with --channel all. Each case starts from
// the state before the first message.
TEST_F(GrowthControlTest, ControllersAndChannels) {
  struct Case {
    std::string name;
    int listen;
    std::vector<Bytes> messages;
    std::vector<Voice> voices;  // from voice 0; the rest kIdle
    bool pedal;                 // the listened channel's pedal afterwards
  };
  using V = Voice;
  std::vector<Case> cases = {
      {"the pedal holds a note whose key comes up", 0, {cc(0, 64, 127), on(0, 60), off(0, 60)}, {V::kPedal}, true},
      {"the pedal up releases it", 0, {cc(0, 64, 127), on(0, 60), off(0, 60), cc(0, 64, 0)}, {V::kReleased}, false},
      {"64 puts the pedal down, 63 lifts it", 0, {cc(0, 64, 64), on(0, 60), off(0, 60)}, {V::kPedal}, true},
      {"63 lifts the pedal", 0, {cc(0, 64, 64), on(0, 60), off(0, 60), cc(0, 64, 63)}, {V::kReleased}, false},
      {"a key still down when the pedal comes up sounds on", 0, {cc(0, 64, 127), on(0, 60), cc(0, 64, 0)},
       {V::kHeld}, false},
      {"the pedal holds nothing released before it", 0, {on(0, 60), off(0, 60), cc(0, 64, 127)}, {V::kReleased},
       true},
      {"the pedal of another channel holds nothing", 0, {cc(3, 64, 127), on(0, 60), off(0, 60)}, {V::kReleased},
       false},
      {"a key struck again under the pedal sounds on a new voice", 0,
       {cc(0, 64, 127), on(0, 60), off(0, 60), on(0, 60)}, {V::kPedal, V::kHeld}, true},
      {"its note-off leaves both to the pedal", 0, {cc(0, 64, 127), on(0, 60), off(0, 60), on(0, 60), off(0, 60)},
       {V::kPedal, V::kPedal}, true},
      {"which releases both", 0,
       {cc(0, 64, 127), on(0, 60), off(0, 60), on(0, 60), off(0, 60), cc(0, 64, 0)}, {V::kReleased, V::kReleased},
       false},
      {"all notes off of another channel", 0, {on(0, 60), on(0, 64), cc(3, 123)}, {V::kHeld, V::kHeld}, false},
      {"all notes off under the pedal leaves every note to it", 0,
       {cc(0, 64, 127), on(0, 60), off(0, 60), on(0, 64), cc(0, 123)}, {V::kPedal, V::kPedal}, true},
      {"which goes when it comes up", 0,
       {cc(0, 64, 127), on(0, 60), off(0, 60), on(0, 64), cc(0, 123), cc(0, 64, 0)},
       {V::kReleased, V::kReleased}, false},
      {"all sound off cuts held, pedal-held and released voices and lifts the pedal", 0,
       {on(0, 50), off(0, 50), cc(0, 64, 127), on(0, 60), off(0, 60), on(0, 64), cc(0, 120), on(0, 67), off(0, 67)},
       {V::kCut, V::kCut, V::kCut, V::kReleased}, false},
      {"all sound off of another channel", 0, {cc(0, 64, 127), on(0, 60), off(0, 60), on(0, 64), cc(3, 120)},
       {V::kPedal, V::kHeld}, true},
      {"a system reset cuts every voice and lifts the pedal", 0,
       {cc(0, 64, 127), on(0, 60), off(0, 60), on(0, 64), kSystemReset, on(0, 67), off(0, 67)},
       {V::kCut, V::kCut, V::kReleased, V::kCut, V::kCut, V::kCut, V::kCut, V::kCut}, false},
      {"a system reset is heard whatever the channel", 5, {cc(5, 64, 127), on(5, 60), off(5, 60), kSystemReset},
       std::vector<Voice>(kVoices, V::kCut), false},
      {"reset all controllers lifts the pedal", 0,
       {cc(0, 64, 127), on(0, 60), off(0, 60), on(0, 64), cc(0, 121), off(0, 64)},
       {V::kReleased, V::kReleased}, false},
      {"reset all controllers of another channel", 0, {cc(0, 64, 127), on(0, 60), off(0, 60), cc(3, 121)},
       {V::kPedal}, true},
      {"the pedal of channel 6, listened to", 5, {cc(5, 64, 127), on(5, 60), off(5, 60)}, {V::kPedal}, true},
      {"the pedal of channel 1, not listened to", 5, {cc(0, 64, 127), on(5, 60), off(5, 60)}, {V::kReleased},
       false},
      {"all channels: a note-off releases only its own channel's note", kAllChannels,
       {on(0, 60), on(9, 60), off(9, 60)}, {V::kHeld, V::kReleased}, false},
      {"all channels: a pedal per channel", kAllChannels,
       {cc(0, 64, 127), on(0, 60), on(9, 62), off(0, 60), off(9, 62)}, {V::kPedal, V::kReleased}, true},
      {"all channels: all notes off of one channel", kAllChannels, {on(0, 60), on(9, 60), cc(9, 123)},
       {V::kHeld, V::kReleased}, false},
      {"all channels: all sound off of one channel", kAllChannels, {on(0, 60), on(9, 62), cc(9, 120)},
       {V::kHeld, V::kCut}, false},
  };
  for (int controller : {123, 124, 125, 126, 127}) {
    cases.push_back({"all notes off by controller " + std::to_string(controller), 0,
                     {on(0, 60), on(0, 64), cc(0, controller)}, {V::kReleased, V::kReleased}, false});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    resetPlayState();
    // The last case's cuts run out.
    for (auto& v : voices) {
      v->noteOff();
      for (int i = 0; i < 1000; ++i) v->tick();
    }
    // Voices that played in an earlier case are no longer idle.
    std::vector<bool> idle(kVoices);
    for (int v = 0; v < kVoices; ++v) idle[v] = silent(v);
    setListenChannel(c.listen);
    // A frame between messages, as the audio thread renders while they come.
    for (const Bytes& m : c.messages) {
      send(m);
      for (auto& v : voices) v->tick();
    }
    int held = 0;
    for (int v = 0; v < kVoices; ++v) {
      SCOPED_TRACE(testing::Message() << "voice " << v);
      const Voice want = v < static_cast<int>(c.voices.size()) ? c.voices[v] : V::kIdle;
      const bool sounds = want == V::kHeld || want == V::kPedal;
      held += sounds;
      EXPECT_EQ(g_soundNote[v] != -1, sounds);
      EXPECT_EQ(g_pedalHeld[v], want == V::kPedal);
      EXPECT_EQ(sounding(v), sounds);
      // A voice played after a cut may still be coming back from it.
      if (want == V::kCut) {
        EXPECT_TRUE(voices[v]->isCut());
      } else if (want != V::kHeld && want != V::kReleased) {
        EXPECT_FALSE(voices[v]->isCut());
      }
      if (want == V::kReleased) {
        EXPECT_TRUE(released(v));
      }
      if (want == V::kIdle && idle[v]) {
        EXPECT_TRUE(silent(v));
      }
    }
    EXPECT_EQ(level(), held == 0 ? 0 : held <= 2 ? 1 : held <= 5 ? 2 : 3);
    const int listened = c.listen == kAllChannels ? 0 : c.listen;
    EXPECT_EQ(sustainPedalDown(listened), c.pedal);
    for (int channel = 0; channel < 16; ++channel) {
      if (channel != listened) {
        EXPECT_FALSE(sustainPedalDown(channel)) << "channel " << channel;
      }
    }
  }
}

// Voices the pedal holds sound, so they grow the tree as held keys do.
TEST_F(GrowthControlTest, PedalHeldNotesKeepTheGrowthLevel) {
  send(cc(0, 64, 127));
  for (int note : {60, 62, 64, 65, 67, 69}) press(note);
  for (int note : {60, 62, 64, 65, 67, 69}) release(note);
  EXPECT_EQ(level(), 3);
  growthStep();
  EXPECT_FLOAT_EQ(g_growth.load(), 0.03f);
  send(cc(0, 64, 0));
  EXPECT_EQ(level(), 0);
  growthStep();
  EXPECT_FLOAT_EQ(g_growth.load(), 0.03f);
}

// The release a lost source or a file's end calls for takes the pedal's
// notes too, and leaves the pedal up.
TEST_F(GrowthControlTest, ReleasingEveryNoteLiftsThePedal) {
  setListenChannel(kAllChannels);
  send(cc(0, 64, 127));
  send(cc(9, 64, 127));
  press(60);
  ASSERT_TRUE(sounding(0));
  release(60);
  send(on(9, 62));
  ASSERT_TRUE(sounding(0)) << "held by the pedal";
  ASSERT_TRUE(sounding(1));
  releaseEveryNote();
  EXPECT_TRUE(released(0));
  EXPECT_TRUE(released(1));
  for (int channel = 0; channel < 16; ++channel) EXPECT_FALSE(sustainPedalDown(channel)) << channel;
  press(64);
  ASSERT_TRUE(sounding(2));
  release(64);
  EXPECT_TRUE(released(2)) << "no pedal holds the next note";
  EXPECT_EQ(level(), 0);
}

// Active sensing, as the watcher reads it: seen once a 0xFE came, alone or
// among other bytes, until forgotten; the time of the last message of any
// kind, from the piece's clock.
TEST_F(GrowthControlTest, ActiveSensingIsSeenAndEveryMessageIsTimed) {
  ManualClock clock(10.0);
  usePieceClock(&clock);
  EXPECT_FALSE(activeSensingSeen());
  press(60);
  EXPECT_EQ(lastMessageTime(), 10.0);
  EXPECT_FALSE(activeSensingSeen()) << "a note is no active sensing";
  clock.set(10.25);
  send({0xFE});
  EXPECT_TRUE(activeSensingSeen());
  EXPECT_EQ(lastMessageTime(), 10.25);
  clock.set(10.5);
  send({0xF8});
  EXPECT_EQ(lastMessageTime(), 10.5) << "any byte counts";
  EXPECT_TRUE(sounding(0)) << "active sensing changes no voice";
  forgetActiveSensing();
  EXPECT_FALSE(activeSensingSeen());
  send({0x90, 62, 0xFE, 100});
  EXPECT_TRUE(activeSensingSeen()) << "in the middle of a message too";
  usePieceClock(nullptr);
}

// The chord an unfinished SysEx held back sounds when the SysEx ends; the
// chord's note-offs then release every voice it took.
TEST_F(GrowthControlTest, TheNoteOffsAfterAnUnfinishedSysExReleaseTheWholeChord) {
  send({0xF0, 0x01, 0x02, 0x03, 0x90, 60, 100, 0x90, 64, 100, 0x90, 67, 100, 0xF7});
  for (int v = 0; v < 3; ++v) EXPECT_TRUE(sounding(v)) << "voice " << v;
  EXPECT_EQ(level(), 2);
  release(60);
  release(64);
  release(67);
  for (int v = 0; v < 3; ++v) EXPECT_TRUE(released(v)) << "voice " << v;
  for (int v = 3; v < kVoices; ++v) EXPECT_TRUE(silent(v)) << "voice " << v;
  for (int v = 0; v < kVoices; ++v) EXPECT_EQ(g_soundNote[v], -1);
  EXPECT_EQ(level(), 0);
}

TEST_F(GrowthControlTest, ANoteStatusCutOffByTheMessageEndIsNoNote) {
  press(60);  // voice 0 holds 60
  for (const Bytes& b : {Bytes{0x90}, Bytes{0x90, 61}, Bytes{0x80}, Bytes{0x80, 60},
                         Bytes{0x90, 62, 100, 0x90, 63}}) {
    send(b);
  }
  EXPECT_TRUE(sounding(0));
  EXPECT_EQ(g_soundNote[0], 60);
  EXPECT_EQ(g_soundNote[1], 62) << "the whole note before the cut-off one counts";
  EXPECT_TRUE(sounding(1));
  for (int v = 2; v < kVoices; ++v) EXPECT_EQ(g_soundNote[v], -1);
  EXPECT_EQ(g_currSound.load(), 2);
  EXPECT_EQ(g_midiQ.getNextMidiEvent(), nullptr);
}

TEST_F(GrowthControlTest, DepthStepComesAfter51Or25Or17GrowthSteps) {
  const struct {
    std::atomic<bool>* flag;
    int steps;
  } cases[] = {{&g_keepGrowing, 51}, {&g_keepGrowing1, 25}, {&g_keepGrowing2, 17}};
  for (const auto& c : cases) {
    g_keepGrowing = g_keepGrowing1 = g_keepGrowing2 = false;
    *c.flag = true;
    g_growth = 0.0f;
    g_fastgrowth = 0.0f;
    int n = 0;
    while (g_fastgrowth.load() == 0.0f && n < 1000) {
      growthStep();
      ++n;
    }
    EXPECT_EQ(n, c.steps);
    EXPECT_EQ(g_growth.load(), 0.0f);
    EXPECT_EQ(g_fastgrowth.load(), 1.0f);
  }
}

TEST_F(GrowthControlTest, ExactlyOneHalfTakesNoStep) {
  g_growth = 0.5f;
  growthStep();
  EXPECT_EQ(g_fastgrowth.load(), 0.0f);
  EXPECT_EQ(g_growth.load(), 0.5f);
}

TEST_F(GrowthControlTest, DepthStepSwitchesTheNextVoiceToTheCurrentTreesType) {
  plantTrees({0, 1, 2, 0});
  currTree = 2;
  g_currSound = 5;
  g_growth = 0.55f;
  growthStep();
  EXPECT_EQ(g_fastgrowth.load(), 1.0f);
  for (int v = 0; v < kVoices; ++v) {
    EXPECT_EQ(applied(v).currentType(), v == 5 ? 2 : 0) << "voice " << v;
  }
  for (Tree* t : trees) EXPECT_EQ(t->getGrowth(), 0.0f);
}

TEST_F(GrowthControlTest, EveryTreeGetsTheSameGrowthValue) {
  plantTrees({1, 0, 2});
  g_keepGrowing1 = true;
  g_growth = 0.3f;
  growthStep();
  const float expected = static_cast<float>(static_cast<double>(0.3f) + 0.02);
  EXPECT_EQ(g_growth.load(), expected);
  for (Tree* t : trees) EXPECT_EQ(t->getGrowth(), expected);
}

TEST_F(GrowthControlTest, AStepAfterEveryTreeIsDoneTouchesNoVoice) {
  plantTrees({2, 1});
  currTree = 2;  // every tree done
  g_currSound = 3;
  g_growth = 0.6f;
  growthStep();
  EXPECT_EQ(g_fastgrowth.load(), 1.0f);
  EXPECT_EQ(g_growth.load(), 0.0f);
  for (int v = 0; v < kVoices; ++v) EXPECT_EQ(applied(v).currentType(), 0) << "voice " << v;
}

TEST_F(GrowthControlTest, BeforeTheTreesExistAStepTouchesNoVoice) {
  g_growth = 0.6f;
  growthStep();
  EXPECT_EQ(g_fastgrowth.load(), 1.0f);
  for (int v = 0; v < kVoices; ++v) EXPECT_EQ(applied(v).currentType(), 0) << "voice " << v;
}

// The threads that meet at the voices and at the callback's record of
// active sensing, each for a bounded run: the sanitizer builds check every
// hand-over between them. The MIDI thread plays the pedal, All Notes Off,
// All Sound Off, System Reset and Active Sensing among its notes.
TEST_F(GrowthControlTest, MidiGrowthAndAudioThreadsTogether) {
  plantTrees({0, 1, 2});
  press(30);  // a level from the start
  std::atomic<int> done{0};
  std::atomic<bool> midiDone{false};
  std::thread midi([&] {
    for (int i = 0; i < 3000; ++i) {
      const unsigned char note = static_cast<unsigned char>(40 + i % 30);
      send({0x90, note, 100});
      if (i % 3 == 2) send({0x80, static_cast<unsigned char>(note - 2), 0});
      if (i % 50 == 0) send(cc(0, 64, i % 100 == 0 ? 127 : 0));
      if (i % 7 == 0) send({0xFE});
      if (i % 97 == 0) send(cc(0, 123));
      if (i % 211 == 0) send(cc(0, 120));
      if (i % 401 == 0) send(kSystemReset);
    }
    midiDone.store(true);
    done.fetch_add(1);
  });
  std::thread watcher([&] {
    double latest = 0.0;
    // At least one look after the messages, however late this thread starts.
    bool finished = false;
    do {
      finished = done.load() == 2;
      if (activeSensingSeen()) latest = std::max(latest, lastMessageTime());
    } while (!finished);
    EXPECT_GT(latest, 0.0);
  });
  std::thread grower([&] {
    for (int i = 0; i < 3000; ++i) {
      growthStep();
      if (i % 200 == 199) currTree = (currTree.load() + 1) % 4;  // 3: every tree done
    }
    // Those steps may all fall in a moment with no key down (the MIDI
    // thread's first message ends with a System Reset, and a busy machine
    // can hold the thread there); the notes it leaves held make these grow.
    while (!midiDone.load()) std::this_thread::yield();
    for (int i = 0; i < 100; ++i) growthStep();
    done.fetch_add(1);
  });
  std::vector<double> buffer(2 * 256);
  bool finite = true;
  while (done.load() < 2) {
    audioCallback(buffer.data(), nullptr, 256, 0.0, 0, nullptr);
    for (double x : buffer) finite = finite && std::isfinite(x);
  }
  midi.join();
  grower.join();
  watcher.join();
  EXPECT_TRUE(finite);
  EXPECT_GT(g_fastgrowth.load(), 0.0f);
}

}  // namespace
