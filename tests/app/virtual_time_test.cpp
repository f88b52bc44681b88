// The piece stepped by a time moved by hand, with none of its threads: the
// growth steps, the camera's glide, the clouds' drift and a MIDI file's
// messages each come at their virtual times.
#include "app/virtual_time.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "app/frame.h"
#include "app/growth_control.h"
#include "sound/synthetizer.h"
#include "tests/sound/sound_dir.h"
#include "tests/support/play_state.h"
#include "tests/support/scene_fixture.h"

namespace {

struct Heard {
  VirtualTime* time;
  std::vector<double> at;
};

// The file's messages go on to the piece, noted with the time they came.
void hear(double stamp, std::vector<unsigned char>* message, void* data) {
  Heard* heard = static_cast<Heard*>(data);
  heard->at.push_back(heard->time->now());
  midiCallback(stamp, message, nullptr);
}

class VirtualTimeTest : public SceneTest {
 protected:
  SoundDir sounds;
  std::vector<std::unique_ptr<Synthetizer>> voices;

  void SetUp() override {
    SceneTest::SetUp();
    for (int v = 0; v < kVoices; ++v) {
      voices.push_back(std::make_unique<Synthetizer>());
      g_synth[v] = voices.back().get();
    }
    resetPlayState();
  }
  void TearDown() override {
    for (Synthetizer*& s : g_synth) s = nullptr;
    SceneTest::TearDown();
  }
};

// A chord of six from 0.3 s to 1.2 s.
MidiSchedule chord() {
  MidiSchedule s;
  for (unsigned char note : {60, 62, 64, 65, 67, 69}) s.messages.push_back({0.3, {0x90, note, 100}});
  for (unsigned char note : {60, 62, 64, 65, 67, 69}) s.messages.push_back({1.2, {0x80, note, 0}});
  s.length = 1.2;
  return s;
}

float afterSteps(int steps, double each) {
  float x = 0.0f;
  for (int i = 0; i < steps; ++i) x = static_cast<float>(x + each);
  return x;
}

TEST_F(VirtualTimeTest, GrowthCameraCloudsAndMessagesComeAtTheirVirtualTimes) {
  const MidiSchedule song = chord();
  VirtualTime time;
  SchedulePlayback playback(song, false, 0.0);
  Heard heard{&time, {}};
  time.play(&playback, hear, &heard);
  g_moveback.store(true);

  time.advanceTo(0.2999);
  EXPECT_TRUE(heard.at.empty());
  EXPECT_EQ(g_growth.load(), 0.0f) << "no note held: six growth steps, none growing";

  // The chord comes first at 0.3 s, then that instant's growth step, at level 3.
  time.advanceTo(0.3);
  EXPECT_EQ(heard.at, std::vector<double>(6, 0.3));
  EXPECT_FLOAT_EQ(g_growth.load(), 0.03f);

  // The 17th step at level 3 takes the depth step: at 0.3 + 16 x 50 ms.
  time.advanceTo(1.0999);
  EXPECT_EQ(g_fastgrowth.load(), 0.0f);
  time.advanceTo(1.1);
  EXPECT_EQ(g_fastgrowth.load(), 1.0f);
  EXPECT_EQ(trees[0]->getGrowth(), g_growth.load()) << "every tree is handed the value";

  // The glide started at 0 lasts 30 passes of 50 ms and goes back 0.435.
  time.advanceTo(1.4499);
  EXPECT_TRUE(g_moveback.load());
  time.advanceTo(1.45);
  EXPECT_FALSE(g_moveback.load());
  EXPECT_NEAR(m_look_from.load().getZ(), 0.8 + 0.435, 1e-5);

  // The note-offs, then at the file's end its loose ends let go of: All
  // Notes Off and the pedal up.
  time.advanceTo(1.2 + 2.0);
  EXPECT_EQ(heard.at.size(), 14u);
  for (std::size_t i = 6; i < heard.at.size(); ++i) EXPECT_EQ(heard.at[i], 1.2);
  const float grown = g_growth.load();
  time.advanceTo(5.0);
  EXPECT_EQ(g_growth.load(), grown) << "nothing held after the note-offs";
}

// A file that ends with three notes held, and the pedal down over a fourth:
// at its end every one is released, and the tree stops growing.
TEST_F(VirtualTimeTest, AFileThatEndsWithNotesHeldReleasesThemAtItsEnd) {
  MidiSchedule cut;
  cut.messages = {{0.1, {0xB0, 64, 127}}, {0.1, {0x90, 72, 100}}, {0.2, {0x80, 72, 0}}};
  for (unsigned char note : {60, 64, 67}) cut.messages.push_back({0.3, {0x90, note, 100}});
  cut.length = 2.0;
  for (bool loop : {false, true}) {
    SCOPED_TRACE(loop ? "looped" : "once");
    resetPlayState();
    VirtualTime time;
    SchedulePlayback playback(cut, loop, 0.0);
    Heard heard{&time, {}};
    time.play(&playback, hear, &heard);
    time.advanceTo(1.999);
    for (int v = 0; v < 4; ++v) EXPECT_NE(g_soundNote[v], -1) << "voice " << v;
    EXPECT_TRUE(g_pedalHeld[0]);
    EXPECT_TRUE(g_keepGrowing1.load());
    time.advanceTo(2.0);
    for (int v = 0; v < kVoices; ++v) EXPECT_EQ(g_soundNote[v], -1) << "voice " << v;
    EXPECT_FALSE(sustainPedalDown(0));
    const float grown = g_growth.load();
    time.advanceTo(2.09);
    EXPECT_EQ(g_growth.load(), grown);
    for (auto& v : voices) v->noteOff();
  }
}

// Frames at 30 per second move the clouds as a 60 Hz display does: by the
// steps of 1/60 s due since the frame before.
TEST_F(VirtualTimeTest, FramesAtAnyRateMoveTheCloudsByTheStepsDue) {
  VirtualTime time;
  for (int frame = 0; frame <= 30; ++frame) {
    time.advanceTo(frame / 30.0);
    const int steps = time.takeMotionSteps();
    EXPECT_EQ(steps, frame == 0 ? 1 : 2) << "frame " << frame;
    composeFrame(steps);
  }
  EXPECT_FLOAT_EQ(skyDrift(), afterSteps(61, 0.0005)) << "61 steps due from 0 to 1 s";
  EXPECT_EQ(time.takeMotionSteps(), 0);
}

struct LeafState {
  float angle;
  bool up;
  bool operator==(const LeafState& o) const { return angle == o.angle && up == o.up; }
};

std::vector<LeafState> leavesOf(const Tree& tree) {
  std::vector<LeafState> out;
  for (std::size_t i = 0; i < tree.leafCount(); ++i)
    out.push_back({tree.getLeaf(i).getSwingAngle(), tree.getLeaf(i).isSwingUp()});
  return out;
}

std::vector<LeafState> leavesOfTheForest() {
  std::vector<LeafState> out;
  for (const Tree* tree : trees)
    for (const LeafState& l : leavesOf(*tree)) out.push_back(l);
  return out;
}

// Frames at 30 per second swing the leaves as far as a 60 Hz display's
// frames do over the same half second, leaf by leaf, to the bit.
TEST_F(VirtualTimeTest, FramesAtAnyRateSwingTheLeavesAsFramesAtSixtyDo) {
  currTree.store(kMaxTrees);  // the whole forest, grown
  VirtualTime time;
  for (int frame = 0; frame <= 15; ++frame) {
    time.advanceTo(frame / 30.0);
    composeFrame(time.takeMotionSteps());
  }
  const std::vector<LeafState> atThirty = leavesOfTheForest();

  SceneTest::SetUp();  // the same forest, planted again
  currTree.store(kMaxTrees);
  for (int frame = 0; frame <= 30; ++frame) composeFrame(1);
  const std::vector<LeafState> atSixty = leavesOfTheForest();

  EXPECT_TRUE(atThirty == atSixty);
  EXPECT_GT(std::count_if(atSixty.begin(), atSixty.end(), [](const LeafState& l) { return l.angle != 0.0f; }), 100)
      << "the drawn leaves have swung";
}

}  // namespace
