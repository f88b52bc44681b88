// Many swing steps in one draw, for a caller that steps time by hand: one
// draw of N steps must leave every leaf where N draws of one step leave it,
// in both ways of drawing.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ostream>

#include "tests/support/gl_recorder.h"
#include "tests/tree/tree_test_access.h"
#include "tree/draw_mode.h"
#include "tree/tree.h"

namespace {

struct Case {
  int type;
  int depth;
  float growth;  // below 0.2 the leaves are still growing
  int steps;
  bool turns;  // some leaf reaches the end of its swing and turns
};

std::ostream& operator<<(std::ostream& os, const Case& c) {
  return os << "type " << c.type << " depth " << c.depth << " growth " << c.growth << " steps "
            << c.steps;
}

void makeTree(Tree& t, int type, float growth) {
  srand(7);
  t.init();
  TreeTestAccess::setType(t, type);
  t.updateGrowth(growth);
}

class TreeSwingSteps : public ::testing::TestWithParam<Case> {};

TEST_P(TreeSwingSteps, OneDrawOfNStepsLeavesTheLeavesWhereNDrawsOfOneDo) {
  const Case& c = GetParam();
  for (DrawMode mode : {DrawMode::immediate, DrawMode::batched}) {
    SCOPED_TRACE(mode == DrawMode::immediate ? "immediate" : "batched");
    setDrawMode(mode);
    Tree once, stepwise, oneStep;
    makeTree(once, c.type, c.growth);
    makeTree(stepwise, c.type, c.growth);
    makeTree(oneStep, c.type, c.growth);

    glrec::reset();
    once.draw(c.depth, c.steps);
    const size_t drawn = glrec::vertices().size();
    for (int i = 0; i < c.steps; ++i) {
      glrec::reset();
      stepwise.draw(c.depth);
    }
    // What a draw shows, and what it does to the tree and the leaves'
    // growth, is the same whatever the steps.
    glrec::reset();
    oneStep.draw(c.depth, 1);
    EXPECT_EQ(drawn, glrec::vertices().size());
    EXPECT_EQ(once.isDone(), oneStep.isDone());
    EXPECT_EQ(once.getDepth(), oneStep.getDepth());

    bool turned = false;
    Tree fresh;
    makeTree(fresh, c.type, c.growth);
    for (size_t i = 0; i < once.leafCount(); ++i) {
      EXPECT_EQ(once.getLeaf(i).getSwingAngle(), stepwise.getLeaf(i).getSwingAngle()) << i;
      EXPECT_EQ(once.getLeaf(i).isSwingUp(), stepwise.getLeaf(i).isSwingUp()) << i;
      EXPECT_EQ(once.getLeaf(i).isDone(), oneStep.getLeaf(i).isDone()) << i;
      turned |= once.getLeaf(i).isSwingUp() != fresh.getLeaf(i).isSwingUp();
    }
    EXPECT_EQ(turned, c.turns);
  }
}

// A leaf turns on its 1501st step. The most a leaf is drawn in one draw:
// 36 times for a done type 0 tree, 48 for type 1, 20 for type 2.
const Case kCases[] = {
    {0, 10, 0.37f, 3, false}, {0, 11, 0.1f, 60, true},  {0, 11, 0.3f, 41, false},
    {1, 6, 0.15f, 2, false},  {1, 7, 0.3f, 40, true},   {2, 10, 0.25f, 5, false},
    {2, 11, 0.3f, 80, true},  {1, 3, 0.3f, 0, false},   {2, 7, 0.3f, -2, false},
};
INSTANTIATE_TEST_SUITE_P(Shapes, TreeSwingSteps, ::testing::ValuesIn(kCases));

}  // namespace
