#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "tests/support/gl_recorder.h"
#include "tree/leaf.h"

namespace {

// A freshly initialised leaf swinging the given way first.
Leaf leafSwinging(bool up) {
  srand(21);
  Leaf leaf;
  do {
    leaf.init();
  } while (leaf.isSwingUp() != up);
  return leaf;
}

TEST(Leaf, StartsSmallAndStill) {
  Leaf leaf;
  EXPECT_FALSE(leaf.isDone());
  EXPECT_FALSE(leaf.isSwingUp());
  EXPECT_EQ(leaf.getSwingAngle(), 0.0f);
  EXPECT_EQ(leaf.getYaw(), 0.0f);
}

TEST(Leaf, InitGivesAWholeDegreeYawAndEitherDirection) {
  srand(4);
  int ups = 0;
  for (int i = 0; i < 400; ++i) {
    Leaf leaf;
    leaf.init();
    float yaw = leaf.getYaw();
    EXPECT_EQ(yaw, std::floor(yaw));
    EXPECT_GE(yaw, 0.0f);
    EXPECT_LE(yaw, 359.0f);
    EXPECT_EQ(leaf.getSwingAngle(), 0.0f);
    EXPECT_FALSE(leaf.isDone());
    ups += leaf.isSwingUp();
  }
  EXPECT_GT(ups, 100);
  EXPECT_LT(ups, 300);
}

// The tip of the blade, (0, 1, -0.15) in leaf units, lies on the stem axis
// 0.4 up for a full leaf, whatever the yaw and the swing.
TEST(Leaf, GrowsWithTheGrowthFractionUntilFullOnce) {
  struct Step {
    float g;
    double tipHeight;
    bool done;
  };
  const Step steps[] = {
      {0.0f, 0.0, false}, {0.1f, 0.2, false}, {0.15f, 0.3, false},
      {0.2f, 0.4, true},  {0.0f, 0.4, true},  {0.1f, 0.4, true},
  };
  Leaf leaf = leafSwinging(true);
  for (const Step& s : steps) {
    glrec::reset();
    leaf.move(s.g);
    ASSERT_EQ(glrec::vertices().size(), 24u);
    EXPECT_NEAR(glrec::vertices()[4].pos.y, s.tipHeight, 1e-6) << "g " << s.g;
    EXPECT_EQ(leaf.isDone(), s.done) << "g " << s.g;
    EXPECT_EQ(glrec::modelviewDepth(), 1);
  }
}

TEST(Leaf, GeometryIsTurnedByYawAndScaledToFourTenths) {
  Leaf leaf = leafSwinging(false);
  glrec::reset();
  leaf.draw();
  const auto& v = glrec::vertices();
  ASSERT_EQ(v.size(), 24u);
  double yaw = leaf.getYaw() * M_PI / 180.0;
  // Blade vertex 3, (0.325, 0.45, 0), and its colour.
  EXPECT_NEAR(v[2].pos.x, 0.4 * 0.325 * std::cos(yaw), 1e-6);
  EXPECT_NEAR(v[2].pos.y, 0.4 * 0.45, 1e-6);
  EXPECT_NEAR(v[2].pos.z, -0.4 * 0.325 * std::sin(yaw), 1e-6);
  EXPECT_NEAR(v[2].colour.r, 0.54, 1e-6);
  EXPECT_NEAR(v[2].colour.b, 0.07, 1e-6);
  // The front rib darkens from vertex 3 on and is brown again from vertex 5.
  EXPECT_NEAR(v[8 + 3].colour.r, 0.36, 1e-6);
  EXPECT_NEAR(v[8 + 4].colour.r, 0.54, 1e-6);
  // The back rib is all one brown.
  for (int i = 16; i < 24; ++i) {
    EXPECT_NEAR(v[i].colour.r, 0.54, 1e-6);
    EXPECT_NEAR(v[i].colour.g, 0.27, 1e-6);
    EXPECT_NEAR(v[i].colour.b, 0.07, 1e-6);
  }
  EXPECT_EQ(glrec::count("glVertex3f"), 8);
  EXPECT_EQ(glrec::count("glVertex3d"), 16);
  EXPECT_EQ(glrec::count("glBegin"), 3);
  EXPECT_EQ(glrec::modelviewDepth(), 1);
}

void moveTimes(Leaf& leaf, int n) {
  for (int i = 0; i < n; ++i) leaf.move(0.3f);
}

// 0.04 degrees per draw: 1500 draws from the rest position to the turn at
// 60.001, 6000 for the whole swing back to it.
TEST(Leaf, SwingTurnsAtSixtyAndComesBackAfterSixThousandSteps) {
  for (bool up : {true, false}) {
    double sign = up ? 1 : -1;
    Leaf leaf = leafSwinging(up);
    glrec::reset();
    moveTimes(leaf, 1500);
    EXPECT_NEAR(leaf.getSwingAngle(), sign * 60.001, 1e-4);
    EXPECT_EQ(leaf.isSwingUp(), up);
    moveTimes(leaf, 1);
    EXPECT_NEAR(leaf.getSwingAngle(), sign * 59.961, 1e-4);
    EXPECT_EQ(leaf.isSwingUp(), !up);
    moveTimes(leaf, 2999);
    EXPECT_NEAR(leaf.getSwingAngle(), -sign * 60.001, 1e-4);
    EXPECT_EQ(leaf.isSwingUp(), !up);
    moveTimes(leaf, 1);
    EXPECT_EQ(leaf.isSwingUp(), up);
    moveTimes(leaf, 1499);
    EXPECT_NEAR(leaf.getSwingAngle(), 0.0, 1e-4);
    EXPECT_EQ(leaf.isSwingUp(), up);
  }
}

// The swing is drawn before it steps: the first draw shows angle 0.
TEST(Leaf, DrawsTheSwingBeforeAdvancingIt) {
  Leaf leaf = leafSwinging(true);
  glrec::reset();
  leaf.move(0.3f);
  leaf.move(0.3f);
  auto rot = glrec::callsNamed("glRotatef");
  // Per move: the swing, then the yaw.
  ASSERT_EQ(rot.size(), 4u);
  EXPECT_EQ(rot[0].args, (std::vector<double>{0, 0, 1, 0}));
  EXPECT_NEAR(rot[2].args[0], 0.04, 1e-6);
  EXPECT_EQ(rot[1].args[0], leaf.getYaw());
}

}  // namespace
