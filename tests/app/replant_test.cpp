// The forest planted anew (--replant): when it starts, how it withers, and
// what a new forest is: every tree drawn anew from rand() in the order the
// first planting draws them, tree 0 growing from nothing, the counters and
// the eye back at their start, the kept buffers given back.
#include "app/replant.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/frame.h"
#include "app/growth_control.h"
#include "app/startup.h"
#include "core/clock.h"
#include "tests/support/scene_fixture.h"
#include "tree/batch_draw.h"

namespace {

class Replant : public SceneTest {
 protected:
  // Every tree finished and drawn once batched, so that each keeps its
  // bark; the camera somewhere else and the counters where a run leaves them.
  // The recording GL keeps the names of trees other tests left: `before`.
  void finishTheForest() {
    before = liveBufferNames();
    setDrawMode(DrawMode::batched);
    for (Tree* t : trees) finish(*t);
    currTree.store(kMaxTrees);
    m_look_from.store(pt3d(0.3f, 1.0f, 5.0f));
    g_fastgrowth.store(5.0f);
    g_growth.store(0.3f);
  }
  int before = 0;

  void TearDown() override {
    replantAfter(-1.0);
    usePieceClock(nullptr);
    SceneTest::TearDown();
  }
};

struct ExpectedTree {
  int type;
  std::vector<float> yaws;
  std::vector<bool> swingsUp;
  float offset;
};

// What a first planting draws after srand(seed): per tree its type and its
// leaves (Tree::init), then its offset.
std::vector<ExpectedTree> plantedAfter(unsigned seed) {
  std::srand(seed);
  std::vector<ExpectedTree> out;
  for (int i = 0; i < kMaxTrees; ++i) {
    Tree t;
    t.init();
    ExpectedTree e{t.getType(), {}, {}, 0.0f};
    for (std::size_t j = 0; j < t.leafCount(); ++j) {
      e.yaws.push_back(t.getLeaf(j).getYaw());
      e.swingsUp.push_back(t.getLeaf(j).isSwingUp());
    }
    e.offset = randomRowOffset();
    out.push_back(e);
  }
  return out;
}

TEST_F(Replant, NeverWithoutTheOption) {
  finishTheForest();
  Replanting never(-1.0);
  for (double t : {0.0, 10.0, 1e6}) EXPECT_EQ(never.tend(t), Replanting::kNoLimit);
  EXPECT_EQ(never.replants(), 0);
  EXPECT_EQ(currTree.load(), kMaxTrees);
}

TEST_F(Replant, NothingHappensWhileTheForestGrows) {
  Replanting after(0.0);
  currTree.store(kMaxTrees - 1);
  for (double t = 0.0; t < 10.0; t += 0.5) EXPECT_EQ(after.tend(t), Replanting::kNoLimit);
  EXPECT_EQ(after.replants(), 0);
}

TEST_F(Replant, AfterTheDelayAndTheLastGlideTheForestWithersLevelByLevelAndIsPlantedAnew) {
  finishTheForest();
  g_moveback.store(true);
  Replanting after(2.0);
  EXPECT_EQ(after.tend(100.0), Replanting::kNoLimit);  // the last tree was seen done
  EXPECT_EQ(after.tend(101.9), Replanting::kNoLimit);
  EXPECT_EQ(after.tend(102.5), Replanting::kNoLimit);  // the glide still moves the eye
  g_moveback.store(false);
  EXPECT_EQ(after.tend(102.6), 10);
  for (int k = 1; k < 10; ++k) EXPECT_EQ(after.tend(102.6 + Replanting::kLevelSeconds * k + 0.01), 10 - k);
  EXPECT_EQ(currTree.load(), kMaxTrees);
  EXPECT_EQ(liveBufferNames() - before, 2 * kMaxTrees);

  const std::vector<ExpectedTree> expected = plantedAfter(99);
  std::srand(99);
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(after.tend(102.6 + 10 * Replanting::kLevelSeconds + 0.01), Replanting::kNoLimit);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "arborvance: replant 1: a new forest grows (GL buffers: " + std::to_string(before + 40) +
                " before, " + std::to_string(before) + " after)\n");
  EXPECT_EQ(after.replants(), 1);

  EXPECT_EQ(currTree.load(), 0);
  EXPECT_EQ(g_fastgrowth.load(), 0.0f);
  EXPECT_EQ(g_growth.load(), 0.0f);
  const pt3d eye = m_look_from.load();
  EXPECT_EQ(eye.getX(), m_start_eye.getX());
  EXPECT_EQ(eye.getY(), m_start_eye.getY());
  EXPECT_EQ(eye.getZ(), m_start_eye.getZ());
  EXPECT_EQ(liveBufferNames(), before);
  for (int i = 0; i < kMaxTrees; ++i) {
    const Tree& t = *trees[i];
    EXPECT_EQ(t.getType(), expected[i].type) << i;
    EXPECT_FALSE(t.isDone());
    EXPECT_EQ(t.getDepth(), 0);
    EXPECT_EQ(t.getGrowth(), 0.0f);
    EXPECT_EQ(t.keptBarkDepth(), -1);
    EXPECT_TRUE(t.barkBatch().vertices.empty() && t.leafBatch().vertices.empty());
    ASSERT_EQ(t.leafCount(), expected[i].yaws.size());
    for (std::size_t j = 0; j < t.leafCount(); ++j) {
      EXPECT_EQ(t.getLeaf(j).getYaw(), expected[i].yaws[j]);
      EXPECT_EQ(t.getLeaf(j).isSwingUp(), expected[i].swingsUp[j]);
      EXPECT_EQ(t.getLeaf(j).getSwingAngle(), 0.0f);
    }
    EXPECT_EQ(treepos[i], expected[i].offset);
  }
  // The new forest grows as the first did: nothing more until its last tree.
  for (double t = 200.0; t < 210.0; t += 1.0) EXPECT_EQ(after.tend(t), Replanting::kNoLimit);
}

TEST_F(Replant, TheFrameDrawsTheWitheringForestWithTheLevelsLeftThenTheNewOne) {
  ManualClock clock;
  usePieceClock(&clock);
  replantAfter(0.0);
  for (Tree* t : trees) finish(*t);
  currTree.store(kMaxTrees);
  displayFunc();  // the last tree seen done at 0
  displayFunc();  // no delay, no glide: it withers from 0
  struct Moment {
    double t;
    int level;
  };
  for (const Moment m : {Moment{0.01, 10}, Moment{0.61, 8}, Moment{2.11, 3}, Moment{2.71, 1}}) {
    clock.set(m.t);
    displayFunc();
    for (const Tree* t : trees)
      EXPECT_EQ(t->getDepth(), t->finishedDepth() < m.level ? t->finishedDepth() : m.level) << m.t;
  }
  clock.set(3.01);
  ::testing::internal::CaptureStderr();
  displayFunc();
  EXPECT_EQ(::testing::internal::GetCapturedStderr().rfind("arborvance: replant 1: a new forest grows", 0), 0u);
  EXPECT_EQ(currTree.load(), 0);
  // Tree 0 grows from nothing in the frames that follow.
  g_fastgrowth.store(2.0f);
  displayFunc();
  EXPECT_EQ(trees[0]->getDepth(), 2);
  EXPECT_FALSE(trees[0]->isDone());
}

// The growth and camera threads go on while the forest is planted anew
// again and again: they read the same trees, whose growth and type are
// atomic (run under ThreadSanitizer by the sanitizer builds).
TEST_F(Replant, TheGrowthAndCameraThreadsReadTheTreesAsTheyAreReplanted) {
  before = liveBufferNames();
  setDrawMode(DrawMode::batched);
  std::atomic<bool> stop{false};
  std::atomic<long> typesRead{0};
  std::thread growthLike([&] {
    while (!stop.load()) {
      updateAllTrees(0.25f);
      const int current = currTree.load();
      if (current < numTrees.load(std::memory_order_acquire)) {
        const int type = trees[current]->getType();
        if (type >= 0 && type <= 2) typesRead.fetch_add(1);
      }
    }
  });
  std::thread camera([&] {
    while (!stop.load()) movecameraStep();
  });
  for (int round = 1; round <= 8; ++round) {
    for (int k = 0; k < kMaxTrees; ++k) {
      currTree.store(k);
      finish(*trees[k]);
    }
    currTree.store(kMaxTrees);
    ::testing::internal::CaptureStderr();
    plantAnew(round);
    ::testing::internal::GetCapturedStderr();
    for (int k = 0; k < kMaxTrees; ++k) ASSERT_FALSE(trees[k]->isDone());
  }
  stop.store(true);
  growthLike.join();
  camera.join();
  EXPECT_GT(typesRead.load(), 0);
  EXPECT_EQ(liveBufferNames(), before);
}

}  // namespace
