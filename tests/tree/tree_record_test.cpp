/*
 * Checks the state a tree carries: what a new one holds, what init draws from the C random
 * generator, and what updateGrowth changes. Since init takes its numbers from the shared rand
 * sequence, a test fixes the outcome by calling srand first, and can replay the numbers by seeding
 * again. The last test draws a tree while a second thread stores its growth.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <thread>
#include <vector>

#include "tests/support/gl_recorder.h"
#include "tree/tree.h"

namespace {

TEST(TreeRecord, StartsEmpty) {
  Tree t;
  EXPECT_EQ(t.leafCount(), 0u);
  EXPECT_FALSE(t.isDone());
  EXPECT_EQ(t.getType(), 0);
  EXPECT_EQ(t.getDepth(), 0);
  EXPECT_EQ(t.getCurrLeaf(), 0);
  EXPECT_EQ(t.getGrowth(), 0.0f);
}

TEST(TreeRecord, InitMakesTwoHundredFreshLeavesAndAType) {
  srand(3);
  // Seeded once outside the loop, so the thirty trees differ and the type's range is tried on many
  // values.
  for (int i = 0; i < 30; ++i) {
    Tree t;
    t.init();
    ASSERT_EQ(t.leafCount(), 200u);
    EXPECT_FALSE(t.isDone());
    EXPECT_EQ(t.getDepth(), 0);
    EXPECT_EQ(t.getCurrLeaf(), 0);
    EXPECT_EQ(t.getGrowth(), 0.0f);
    EXPECT_GE(t.getType(), 0);
    EXPECT_LE(t.getType(), 2);
    for (size_t k = 0; k < t.leafCount(); ++k) {
      EXPECT_FALSE(t.getLeaf(k).isDone());
      EXPECT_EQ(t.getLeaf(k).getSwingAngle(), 0.0f);
    }
  }
}

// The type comes first from the generator, then two numbers per leaf, in
// list order: the swing direction, then the yaw.
TEST(TreeRecord, InitDrawsTypeThenEachLeafInOrder) {
  srand(11);
  Tree t;
  t.init();

  srand(11);
  EXPECT_EQ(t.getType(), rand() % 3);
  for (size_t k = 0; k < t.leafCount(); ++k) {
    // Dividing by 2^31 maps a 31-bit rand() to 0..1, so 1610612736 gives 0.75 and swings up, while
    // exactly 0.5 does not. Two separate statements fix the order of the two rand calls.
    bool up = static_cast<float>(rand()) / 2147483648.0f > 0.5f;
    float yaw = static_cast<float>(rand() % 360);
    EXPECT_EQ(t.getLeaf(k).isSwingUp(), up) << "leaf " << k;
    EXPECT_EQ(t.getLeaf(k).getYaw(), yaw) << "leaf " << k;
  }
}

// Keeps the random choices of a tree after the tree itself is gone, so whole rows can be compared.
struct TreeSnapshot {
  int type;
  std::vector<float> yaws;
  std::vector<bool> ups;
  bool operator==(const TreeSnapshot& o) const {
    return type == o.type && yaws == o.yaws && ups == o.ups;
  }
};

// Only the first tree starts at the seed; each later one continues the sequence, so a change in
// how many numbers init takes shifts all that follow.
std::vector<TreeSnapshot> rowOfTrees(unsigned seed) {
  srand(seed);
  std::vector<TreeSnapshot> row;
  for (int i = 0; i < 20; ++i) {
    Tree t;
    t.init();
    TreeSnapshot s{t.getType(), {}, {}};
    for (size_t k = 0; k < t.leafCount(); ++k) {
      s.yaws.push_back(t.getLeaf(k).getYaw());
      s.ups.push_back(t.getLeaf(k).isSwingUp());
    }
    row.push_back(s);
  }
  return row;
}

TEST(TreeRecord, SameSeedGivesTheSameRow) {
  auto a = rowOfTrees(1234);
  EXPECT_TRUE(a == rowOfTrees(1234));
  EXPECT_FALSE(a == rowOfTrees(1235));

  // Twenty trees are enough for this seed to show all three types; another seed or rand
  // implementation need not.
  bool seen[3] = {false, false, false};
  for (const auto& s : a) seen[s.type] = true;
  EXPECT_TRUE(seen[0] && seen[1] && seen[2]);
}

TEST(TreeRecord, UpdateGrowthChangesOnlyTheGrowth) {
  srand(5);
  Tree t;
  t.init();
  int type = t.getType();
  t.updateGrowth(0.3f);
  EXPECT_EQ(t.getGrowth(), 0.3f);
  EXPECT_FALSE(t.isDone());
  EXPECT_EQ(t.getType(), type);
  EXPECT_EQ(t.getDepth(), 0);
}

// The growth thread stores the growth while the window thread draws; a
// thread-sanitizer build reports it if the two are not kept apart.
TEST(TreeRecord, GrowthCanBeHandedOverWhileDrawing) {
  srand(8);
  Tree t;
  t.init();
  glrec::reset();
  std::thread grower([&t] {
    for (int i = 0; i <= 500; ++i) t.updateGrowth(0.001f * i);
  });
  for (int i = 0; i < 20; ++i) t.draw(4);
  grower.join();
  // Read after the join, so the last store, 0.001 * 500, is certain to be in.
  EXPECT_FLOAT_EQ(t.getGrowth(), 0.5f);
  EXPECT_EQ(glrec::modelviewDepth(), 1);
}

}  // namespace
