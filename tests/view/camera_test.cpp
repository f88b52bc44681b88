// The camera thread's glide after a finished tree.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "app/globals.h"
#include "view/camera.h"

namespace {

struct GlideCase {
  int treeDuringGlide;
  int passes;
  float distance;
};

void PrintTo(const GlideCase& k, std::ostream* os) { *os << "tree " << k.treeDuringGlide; }

class CameraGlide : public ::testing::TestWithParam<GlideCase> {
 protected:
  // The eye and the request flag are globals that outlast a test, so each case puts them back to a
  // known start.
  void SetUp() override {
    m_look_from.store(pt3d(0.0f, 0.0f, 0.8f));
    g_moveback.store(false);
  }
};

TEST_P(CameraGlide, LastsItsPassesAndMovesTheEyeBack) {
  const GlideCase c = GetParam();
  currTree.store(c.treeDuringGlide);
  g_moveback.store(true);
  int passes = 0;
  // The glide clears the flag itself when it ends. The cap turns a glide that never ends into a
  // failed count instead of a hang.
  while (g_moveback.load() && passes < 1000) {
    movecameraStep();
    ++passes;
  }
  EXPECT_EQ(passes, c.passes);
  EXPECT_NEAR(m_look_from.load().getZ() - 0.8f, c.distance, 1e-4);
  EXPECT_EQ(m_look_from.load().getX(), 0.0f);
  EXPECT_EQ(m_look_from.load().getY(), 0.0f);
  // The step must be back at 0, or the next glide would start at speed.
  EXPECT_EQ(cameraGlideStep(), 0.0f);
}

// The distances match a step that grows by 0.001 a pass from 0: 0 + 1 + ... + 29 = 435 thousandths
// in 30 passes, and 0 + ... + 40 = 820 in 41. Tree 5 alone gets the longer glide here.
INSTANTIATE_TEST_SUITE_P(Trees, CameraGlide,
                         ::testing::Values(GlideCase{3, 30, 0.435f}, GlideCase{5, 41, 0.82f},
                                           GlideCase{20, 30, 0.435f}),
                         [](const auto& info) {
                           return "Tree" + std::to_string(info.param.treeDuringGlide);
                         });

TEST(CameraGlideIdle, PassesWithoutARequestLeaveTheEyeAlone) {
  m_look_from.store(pt3d(1.0f, 2.0f, 3.0f));
  g_moveback.store(false);
  for (int i = 0; i < 100; ++i) movecameraStep();
  EXPECT_EQ(m_look_from.load().getZ(), 3.0f);
}

TEST(CameraGlideIdle, LeavingTreeFiveEndsAWideGlideAtOnce) {
  m_look_from.store(pt3d(0.0f, 0.0f, 0.8f));
  currTree.store(5);
  g_moveback.store(true);
  // 35 passes lie beyond the 30 of an ordinary glide but short of tree 5's 41, so only the change
  // of tree can end it on the next pass.
  for (int i = 0; i < 35; ++i) movecameraStep();  // step now above 0.03
  ASSERT_TRUE(g_moveback.load());
  currTree.store(6);
  movecameraStep();
  EXPECT_FALSE(g_moveback.load());
}

TEST(CameraPoints, TargetAndUpNeverMove) {
  EXPECT_EQ(m_look_to.getZ(), 0.0f);
  EXPECT_EQ(m_head_up.getY(), 1.0f);
}

}  // namespace
