// Character keys: viewpoints, growth by hand, quitting.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "app/keyboard.h"
#include "tests/support/scene_fixture.h"

namespace {

// One row of the preset table: the lower-case key, the exact eye position it must set, and the
// message without its newline.
struct ViewKey {
  unsigned char key;
  float x, y, z;
  const char* message;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in ViewKey's namespace;
// without it a failing case prints the struct as raw bytes.
void PrintTo(const ViewKey& k, std::ostream* os) { *os << "key " << k.key; }

class ViewKeys : public SceneTest, public ::testing::WithParamInterface<ViewKey> {};

TEST_P(ViewKeys, BothCasesMoveTheEyeAndSayWhere) {
  const ViewKey k = GetParam();
  for (unsigned char key : {k.key, static_cast<unsigned char>(std::toupper(k.key))}) {
    // No preset uses this point, so the second pass cannot succeed on the eye position left by the
    // first.
    m_look_from.store(pt3d(9.0f, 9.0f, 9.0f));
    glrec::reset();
    ::testing::internal::CaptureStderr();
    keyboardFunc(key, 0, 0);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), std::string(k.message) + "\n");
    const pt3d eye = m_look_from.load();
    EXPECT_EQ(eye.getX(), k.x);
    EXPECT_EQ(eye.getY(), k.y);
    EXPECT_EQ(eye.getZ(), k.z);
    EXPECT_EQ(glrec::count("glutPostRedisplay"), 1);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Presets, ViewKeys,
    ::testing::Values(ViewKey{'b', 0, 0, -1, "Looking from the back"},
                      ViewKey{'f', 0, 0, 1, "Looking from the front"},
                      ViewKey{'l', -1, 0, 0, "Looking from the left"},
                      ViewKey{'r', 1, 0, 0, "Looking from the right"},
                      ViewKey{'t', 0, 1, -0.02f, "Looking from the top -- kind of"}),
    [](const auto& info) { return std::string(1, static_cast<char>(info.param.key)); });

using GrowthKeys = SceneTest;

// Each press adds about 0.01 and a step needs growth above 0.5, so press 50 still takes none and
// press 51 does.
TEST_F(GrowthKeys, FiftyOnePressesOfHTakeExactlyOneStep) {
  for (int press = 1; press <= 51; ++press) {
    keyboardFunc(press % 2 ? 'h' : 'H', 0, 0);
    EXPECT_EQ(g_fastgrowth.load(), press < 51 ? 0.0f : 1.0f) << "press " << press;
  }
  EXPECT_EQ(g_growth.load(), 0.0f);
  EXPECT_EQ(glrec::count("glutPostRedisplay"), 51);
}

TEST_F(GrowthKeys, HHandsItsGrowthToEveryTree) {
  // Thirty presses stay short of a step, so the trees are compared with a growth that is not zero.
  for (int press = 0; press < 30; ++press) keyboardFunc('h', 0, 0);
  for (Tree* t : trees) EXPECT_EQ(t->getGrowth(), g_growth.load());
  EXPECT_NEAR(g_growth.load(), 0.30f, 1e-5);
}

TEST_F(GrowthKeys, GTakesAWholeStepAndResetsGrowth) {
  // Starting from 2 shows that the key adds one step rather than setting the depth to 1.
  g_fastgrowth.store(2.0f);
  g_growth.store(0.3f);
  for (Tree* t : trees) t->updateGrowth(0.3f);
  keyboardFunc('g', 0, 0);
  EXPECT_EQ(g_fastgrowth.load(), 3.0f);
  EXPECT_EQ(g_growth.load(), 0.0f);
  for (Tree* t : trees) EXPECT_EQ(t->getGrowth(), 0.0f);
}

TEST_F(GrowthKeys, GrowthKeysWorkAfterEveryTreeIsDone) {
  // With this index no tree is current, yet both keys must still work.
  currTree.store(kMaxTrees);
  keyboardFunc('g', 0, 0);
  keyboardFunc('h', 0, 0);
  EXPECT_EQ(g_fastgrowth.load(), 1.0f);
}

TEST_F(GrowthKeys, OtherKeysChangeNothingButRedraw) {
  g_growth.store(0.25f);
  ::testing::internal::CaptureStderr();
  keyboardFunc('x', 3, 4);
  keyboardFunc('7', 0, 0);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(g_growth.load(), 0.25f);
  EXPECT_EQ(m_look_from.load().getZ(), 0.8f);
  EXPECT_EQ(glrec::count("glutPostRedisplay"), 2);
}

TEST_F(GrowthKeys, QEndsAtOnceWithStatusOneAndSaysNothing) {
  // The call runs in a child process, so its exit does not end the test run; "^$" demands empty
  // stderr.
  EXPECT_EXIT(keyboardFunc('q', 0, 0), ::testing::ExitedWithCode(1), "^$");
  EXPECT_EXIT(keyboardFunc('Q', 0, 0), ::testing::ExitedWithCode(1), "^$");
}

}  // namespace
