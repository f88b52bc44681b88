#include <GL/gl.h>
#include <GL/glu.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <ostream>
#include <vector>

#include "tests/support/exit_on_failure.h"
#include "tests/support/gl_recorder.h"
#include "tests/tree/tree_test_access.h"
#include "tree/draw_mode.h"
#include "tree/tree.h"

namespace {

// A growth value no full segment can be mistaken for.
constexpr float kGrowth = 0.37f;

struct DrawCounts {
  int full = 0;
  int growing = 0;
  int leaves = 0;
  std::vector<int> perLeaf;  // draws of the first ten leaves of the list
};

// A fresh tree's leaves all start at swing angle 0 and move 0.04 degrees per
// draw, so after one tree draw the angle tells how often each one was drawn.
DrawCounts drawOnce(Tree& t, int depth) {
  glrec::reset();
  t.draw(depth);
  DrawCounts c;
  for (const glrec::Cylinder& cyl : glrec::cylinders()) {
    if (cyl.height == 0.5) ++c.full;
    if (cyl.height == static_cast<double>(kGrowth)) ++c.growing;
  }
  int polygons = 0;
  for (const glrec::Call& call : glrec::callsNamed("glBegin"))
    if (call.args[0] == GL_POLYGON) ++polygons;
  c.leaves = polygons / 3;
  for (size_t i = 0; i < 10; ++i)
    c.perLeaf.push_back(
        static_cast<int>(std::lround(std::fabs(t.getLeaf(i).getSwingAngle()) / 0.04)));
  return c;
}

// The literal drawing, whose GL calls these tests read.
void makeTree(Tree& t, int type) {
  setDrawMode(DrawMode::immediate);
  srand(7);
  t.init();
  TreeTestAccess::setType(t, type);
  t.updateGrowth(kGrowth);
}

struct CountCase {
  int type;
  int depth;
  bool done;
  int depthAfter;
  int full;
  int growing;
  int leaves;
  std::vector<int> perLeaf;
};

std::ostream& operator<<(std::ostream& os, const CountCase& c) {
  return os << "type " << c.type << " depth " << c.depth;
}

class TreeCounts : public ::testing::TestWithParam<CountCase> {};

TEST_P(TreeCounts, OneDrawOfAFreshTree) {
  const CountCase& want = GetParam();
  Tree t;
  makeTree(t, want.type);
  DrawCounts got = drawOnce(t, want.depth);

  EXPECT_EQ(t.isDone(), want.done);
  EXPECT_EQ(t.getDepth(), want.depthAfter);
  EXPECT_EQ(got.full, want.full);
  EXPECT_EQ(got.growing, want.growing);
  EXPECT_EQ(got.leaves, want.leaves);
  EXPECT_EQ(got.perLeaf, want.perLeaf);
  EXPECT_EQ(static_cast<int>(glrec::cylinders().size()), got.full + got.growing);
  EXPECT_EQ(glrec::count("gluNewQuadric"), static_cast<int>(glrec::cylinders().size()));
  EXPECT_EQ(glrec::liveQuadrics(), 0);
  EXPECT_EQ(glrec::modelviewDepth(), 1);
  EXPECT_FALSE(glrec::stackUnderflow());
  EXPECT_FALSE(glrec::stackOverflow());
}

// Counts of one draw, all copies together. Leaves hang only on full segments
// below the trunk, from positions the leaf tables pin near the trunk.
const CountCase kCounts[] = {
    // type 0: four copies of the bending chain, done past depth 10
    {0, 0, false, 0, 0, 0, 0, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
    {0, 1, false, 1, 0, 4, 0, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
    {0, 2, false, 2, 4, 4, 0, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
    {0, 3, false, 3, 8, 8, 0, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
    {0, 4, false, 4, 16, 8, 4, {4, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
    {0, 5, false, 5, 24, 12, 12, {4, 8, 0, 0, 0, 0, 0, 0, 0, 0}},
    {0, 6, false, 6, 36, 16, 24, {4, 8, 12, 0, 0, 0, 0, 0, 0, 0}},
    {0, 7, false, 7, 52, 20, 40, {4, 8, 12, 16, 0, 0, 0, 0, 0, 0}},
    {0, 8, false, 8, 72, 28, 60, {4, 8, 12, 16, 20, 0, 0, 0, 0, 0}},
    {0, 9, false, 9, 100, 36, 88, {4, 8, 12, 16, 20, 28, 0, 0, 0, 0}},
    {0, 10, false, 10, 136, 48, 124, {4, 8, 12, 16, 20, 28, 36, 0, 0, 0}},
    {0, 11, true, 10, 184, 0, 172, {4, 8, 12, 16, 20, 28, 36, 36, 12, 0}},
    // type 1: three copies of the two-child tree, done past depth 6
    {1, 0, false, 0, 0, 0, 0, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
    {1, 1, false, 1, 0, 3, 0, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
    {1, 2, false, 2, 3, 6, 0, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
    {1, 3, false, 3, 9, 12, 6, {6, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
    {1, 4, false, 4, 21, 24, 18, {6, 12, 0, 0, 0, 0, 0, 0, 0, 0}},
    {1, 5, false, 5, 45, 48, 42, {6, 12, 24, 0, 0, 0, 0, 0, 0, 0}},
    {1, 6, false, 6, 93, 96, 90, {6, 12, 24, 48, 0, 0, 0, 0, 0, 0}},
    {1, 7, true, 6, 189, 0, 186, {6, 12, 24, 48, 48, 48, 0, 0, 0, 0}},
    {1, 8, true, 6, 189, 0, 186, {6, 12, 24, 48, 48, 48, 0, 0, 0, 0}},
    {1, 11, true, 6, 189, 0, 186, {6, 12, 24, 48, 48, 48, 0, 0, 0, 0}},
    // type 2: five copies of the stack-walked structure, done past depth 10
    {2, 0, false, 0, 0, 0, 0, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
    {2, 1, false, 1, 0, 5, 0, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
    {2, 2, false, 2, 5, 5, 0, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
    {2, 3, false, 3, 10, 5, 0, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
    {2, 4, false, 4, 15, 10, 0, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
    {2, 5, false, 5, 25, 10, 10, {0, 10, 0, 0, 0, 0, 0, 0, 0, 0}},
    {2, 6, false, 6, 35, 10, 20, {0, 10, 10, 0, 0, 0, 0, 0, 0, 0}},
    {2, 7, false, 7, 45, 20, 30, {0, 10, 10, 10, 0, 0, 0, 0, 0, 0}},
    {2, 8, false, 8, 65, 20, 50, {0, 10, 10, 10, 20, 0, 0, 0, 0, 0}},
    {2, 9, false, 9, 85, 20, 70, {0, 10, 10, 10, 20, 20, 0, 0, 0, 0}},
    {2, 10, false, 10, 105, 40, 90, {0, 10, 10, 10, 20, 20, 20, 0, 0, 0}},
    {2, 11, true, 10, 145, 0, 130, {0, 10, 10, 10, 20, 20, 20, 20, 20, 0}},
    {2, 12, true, 10, 145, 0, 130, {0, 10, 10, 10, 20, 20, 20, 20, 20, 0}},
};

INSTANTIATE_TEST_SUITE_P(AllTypes, TreeCounts, ::testing::ValuesIn(kCounts));

TEST(TreeDraw, NegativeDepthDrawsNothing) {
  for (int type = 0; type < 3; ++type) {
    Tree t;
    makeTree(t, type);
    glrec::reset();
    t.draw(-3);
    EXPECT_EQ(glrec::count("gluCylinder"), 0);
    EXPECT_FALSE(t.isDone());
    EXPECT_EQ(glrec::modelviewDepth(), 1);
  }
}

// Once done, a tree is drawn the way the frame draws it, at its finished
// depth, and stays complete: the same figures every time, nothing growing.
TEST(TreeDraw, DoneTreeStaysCompleteAtItsFinishedDepth) {
  struct Finish {
    int type, lastGrowing, finished;
  };
  for (Finish f : {Finish{0, 10, 10}, Finish{1, 6, 6}, Finish{2, 10, 10}}) {
    Tree t;
    makeTree(t, f.type);
    for (int d = 0; d <= f.lastGrowing; ++d) {
      t.draw(d);
      ASSERT_FALSE(t.isDone()) << "type " << f.type << " depth " << d;
    }
    DrawCounts first = drawOnce(t, f.lastGrowing + 1);
    ASSERT_TRUE(t.isDone());
    EXPECT_EQ(first.growing, 0);
    DrawCounts later = drawOnce(t, f.finished);
    EXPECT_TRUE(t.isDone());
    EXPECT_EQ(t.getDepth(), f.finished);
    EXPECT_EQ(later.growing, 0);
    EXPECT_EQ(later.full, first.full);
    EXPECT_EQ(later.leaves, first.leaves);
  }
}

// Types 0 and 1 test the done flag at every growing slot, so a done tree
// shows no growing segment at any depth.
TEST(TreeDraw, DoneTreeOfTypeZeroOrOneNeverGrowsASegment) {
  for (int type : {0, 1}) {
    Tree t;
    makeTree(t, type);
    t.draw(12);
    ASSERT_TRUE(t.isDone());
    for (int d = 1; d <= 10; ++d) {
      glrec::reset();
      t.draw(d);
      for (const glrec::Cylinder& cyl : glrec::cylinders())
        EXPECT_EQ(cyl.height, 0.5) << "type " << type << " depth " << d;
    }
  }
}

TEST(TreeDraw, GrowingSegmentFollowsTheGrowthOfEachDraw) {
  Tree t;
  makeTree(t, 1);
  for (float g : {0.0f, 0.25f, 0.51f}) {
    t.updateGrowth(g);
    glrec::reset();
    t.draw(1);
    ASSERT_EQ(glrec::cylinders().size(), 3u);
    for (const glrec::Cylinder& cyl : glrec::cylinders())
      EXPECT_EQ(cyl.height, static_cast<double>(g));
  }
}

void expectNear(glrec::Vec3 v, glrec::Vec3 want, double tol = 1e-6) {
  EXPECT_NEAR(v.x, want.x, tol);
  EXPECT_NEAR(v.y, want.y, tol);
  EXPECT_NEAR(v.z, want.z, tol);
}

// The trunk stands on +y under the tree's own scale of 0.7 and drop of 0.7:
// it runs from 0.1 below the copy's base to the segment step 0.4 above it.
TEST(TreeDraw, TrunkStandsUprightAtTheTreeBase) {
  Tree t;
  makeTree(t, 2);
  t.updateGrowth(0.5f);
  glrec::reset();
  t.draw(1);
  ASSERT_EQ(glrec::cylinders().size(), 5u);
  for (const glrec::Cylinder& cyl : glrec::cylinders()) {
    expectNear(cyl.base, {0, 0.7 * (-0.7 - 0.1), 0});
    expectNear(cyl.top, {0, 0.7 * (-0.7 + 0.4), 0});
    EXPECT_NEAR(cyl.baseRadius, 0.03, 1e-9);
    EXPECT_NEAR(cyl.topRadius, 0.03, 1e-9);
  }
  for (const glrec::Call& c : glrec::callsNamed("gluQuadricDrawStyle"))
    EXPECT_EQ(c.args[0], GLU_FILL);
}

// Every copy of a type 1 tree leans its first child 25 degrees towards its
// own +x; the second child stands upright on the first child's frame.
TEST(TreeDraw, TypeOneChildrenLeanAndStandUpright) {
  Tree t;
  makeTree(t, 1);
  glrec::reset();
  t.draw(2);
  // First copy (not turned): trunk, first child, second child.
  ASSERT_EQ(glrec::cylinders().size(), 9u);
  const glrec::Cylinder& trunk = glrec::cylinders()[0];
  const glrec::Cylinder& lean = glrec::cylinders()[1];
  const glrec::Cylinder& upright = glrec::cylinders()[2];
  EXPECT_EQ(trunk.height, 0.5);
  auto dir = [](const glrec::Cylinder& c) {
    double dx = c.top.x - c.base.x, dy = c.top.y - c.base.y;
    return std::atan2(dx, dy) * 180.0 / M_PI;
  };
  EXPECT_NEAR(dir(trunk), 0, 1e-6);
  EXPECT_NEAR(dir(lean), 25, 1e-4);
  EXPECT_NEAR(dir(upright), 0, 1e-4);
  // Shrunk by 1/sqrt(2) from one level to the next, on top of the tree's 0.7.
  double len = std::hypot(lean.top.x - lean.base.x, lean.top.y - lean.base.y);
  EXPECT_NEAR(len, 0.7 * kGrowth * 0.70710677, 1e-6);
}

// A frame of the tree's plane (x, y), stepped by hand the way a structure
// steps the matrix, to say where a segment of the first copy must lie.
struct PlaneFrame {
  double x = 0, y = 0, angle = 0, scale = 1;
  PlaneFrame& T(double dx, double dy) {
    double a = angle * M_PI / 180.0;
    x += scale * (dx * std::cos(a) - dy * std::sin(a));
    y += scale * (dx * std::sin(a) + dy * std::cos(a));
    return *this;
  }
  PlaneFrame& Rz(double degrees) {
    angle += degrees;
    return *this;
  }
  PlaneFrame& S() {
    scale *= 0.70710677;
    return *this;
  }
  PlaneFrame& segment() { return T(0, 0.4); }
  // The tree's own scale of 0.7 and drop of 0.7 below its base.
  glrec::Vec3 world(double lx, double ly) const {
    PlaneFrame f = *this;
    f.T(lx, ly);
    return {0.7 * f.x, 0.7 * (f.y - 0.7), 0};
  }
};

// Checks the cylinder drawn in the frame that `f` reached before the
// segment's own step of 0.4.
void expectSegmentIn(const glrec::Cylinder& cyl, PlaneFrame f, double height) {
  f.segment();
  expectNear(cyl.base, f.world(0, -0.5));
  expectNear(cyl.top, f.world(0, -0.5 + height));
}

TEST(TreeDraw, BranchesSitWhereTheStructureStepsThem) {
  const double g = kGrowth;
  {
    // Type 0, depth 3: after the third segment, the chain turns back
    // upright from the top of the second segment.
    Tree t;
    makeTree(t, 0);
    glrec::reset();
    t.draw(3);
    ASSERT_GE(glrec::cylinders().size(), 4u);
    PlaneFrame f;
    f.segment().S().T(-0.05, 0.05).Rz(25).segment().T(0.05, 0.05).Rz(-25);
    expectSegmentIn(glrec::cylinders()[3], f, g);
  }
  {
    // Type 2, depth 4: the growing tip on the third segment, then the one
    // the stack returns to on top of the second segment.
    Tree t;
    makeTree(t, 2);
    glrec::reset();
    t.draw(4);
    ASSERT_GE(glrec::cylinders().size(), 5u);
    PlaneFrame second;
    second.segment().S().T(-0.03, 0.05).Rz(25);
    expectSegmentIn(glrec::cylinders()[1], second, 0.5);
    PlaneFrame third = second;
    third.segment().S().T(-0.05, 0.05).Rz(25);
    expectSegmentIn(glrec::cylinders()[2], third, 0.5);
    PlaneFrame tip = third;
    tip.segment();
    expectSegmentIn(glrec::cylinders()[3], tip, g);
    PlaneFrame back = second;
    back.segment().T(0.03, 0.06).Rz(-25);
    expectSegmentIn(glrec::cylinders()[4], back, g);
  }
}

TEST(TreeDraw, CopiesAreTurnedAboutTheVerticalAxis) {
  struct Turns {
    int type;
    std::vector<double> angles;
  };
  for (const Turns& want :
       {Turns{0, {0, 75, 175, 230}}, Turns{1, {0, 120, 240}}, Turns{2, {0, 72, 144, 216, 288}}}) {
    Tree t;
    makeTree(t, want.type);
    glrec::reset();
    t.draw(1);
    std::vector<double> got;
    for (const glrec::Call& c : glrec::callsNamed("glRotatef"))
      if (c.args[2] == 1) got.push_back(c.args[0]);
    EXPECT_EQ(got, want.angles) << "type " << want.type;
  }
}

// A leaf hangs at the top of its segment, tilted 40 degrees about x, then
// turned by its fixed yaw and scaled to 0.4.
TEST(TreeDraw, LeafHangsTiltedAtTheTopOfItsSegment) {
  Tree t;
  makeTree(t, 0);
  TreeTestAccess::setDepth(t, 5);
  glrec::reset();
  TreeTestAccess::drawCyl(t, 3);
  ASSERT_EQ(glrec::vertices().size(), 24u);
  EXPECT_EQ(t.getCurrLeaf(), 1);

  double yaw = t.getLeaf(0).getYaw() * M_PI / 180.0;
  double tilt = 40 * M_PI / 180.0;
  // The blade's tip, (0, 1, -0.15) in leaf units.
  double x = 0.4 * -0.15 * std::sin(yaw), y = 0.4, z = 0.4 * -0.15 * std::cos(yaw);
  glrec::Vec3 tip{x, 0.4 + y * std::cos(tilt) - z * std::sin(tilt),
                  y * std::sin(tilt) + z * std::cos(tilt)};
  expectNear(glrec::vertices()[4].pos, tip, 1e-5);
  expectNear(glrec::transform(0, 0, 0), {0, 0.4, 0});
  EXPECT_EQ(glrec::modelviewDepth(), 1);
}

TEST(TreeDraw, SegmentHangsALeafOnlyBelowTheTopLevelOfADeepEnoughTree) {
  struct Case {
    int depth, p;
    bool leaf;
  };
  for (Case c : {Case{5, 4, true}, Case{5, 5, false}, Case{3, 1, true}, Case{2, 1, false}}) {
    Tree t;
    makeTree(t, 0);
    TreeTestAccess::setDepth(t, c.depth);
    glrec::reset();
    TreeTestAccess::drawCyl(t, c.p);
    EXPECT_EQ(glrec::vertices().empty(), !c.leaf) << "depth " << c.depth << " p " << c.p;
  }
}

TEST(TreeDraw, GrowingSegmentOfZeroLengthStillStepsUp) {
  Tree t;
  makeTree(t, 0);
  t.updateGrowth(0.0f);
  glrec::reset();
  TreeTestAccess::animateCyl(t);
  ASSERT_EQ(glrec::cylinders().size(), 1u);
  EXPECT_EQ(glrec::cylinders()[0].height, 0.0);
  expectNear(glrec::transform(0, 0, 0), {0, 0.4, 0});
  EXPECT_TRUE(glrec::vertices().empty());
}

TEST(TreeDraw, LeafCursorAtTheEndRestartsTheList) {
  Tree t;
  t.addLeaf();
  t.addLeaf();
  t.updateGrowth(0.3f);
  TreeTestAccess::setCurrLeaf(t, 2);
  glrec::reset();

  testing::internal::CaptureStderr();
  TreeTestAccess::drawLeaf(t);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "from Tree::drawLeaf( ): Restarting the list of leaves.\n");
  EXPECT_EQ(t.getCurrLeaf(), 0);
  EXPECT_TRUE(glrec::vertices().empty());

  TreeTestAccess::drawLeaf(t);
  EXPECT_EQ(t.getCurrLeaf(), 1);
  EXPECT_EQ(glrec::vertices().size(), 24u);
  EXPECT_NE(t.getLeaf(0).getSwingAngle(), 0.0f);
  EXPECT_EQ(t.getLeaf(1).getSwingAngle(), 0.0f);
}

// Young leaves on full segments grow with the value that the growing
// segment uses, even once the tree is done.
TEST(TreeDraw, LeavesGrowWithTheTreeGrowth) {
  Tree t;
  makeTree(t, 1);
  t.updateGrowth(0.0f);
  t.draw(7);
  ASSERT_TRUE(t.isDone());
  EXPECT_FALSE(t.getLeaf(0).isDone());
  t.updateGrowth(0.2f);
  t.draw(6);
  for (size_t i = 0; i < 6; ++i) EXPECT_TRUE(t.getLeaf(i).isDone()) << i;
  EXPECT_FALSE(t.getLeaf(6).isDone());
}

using TreeDeath = ::testing::Test;

TEST(TreeDeath, FullSegmentWithoutAQuadricEndsTheProgram) {
  Tree t;
  makeTree(t, 1);
  EXPECT_EXIT(
      {
        endFailuresWithTheirStatus();
        glrec::reset();
        glrec::failQuadrics(true);
        t.draw(2);
      },
      ::testing::ExitedWithCode(1),
      "^Something went wrong when creating a gluNewQuadric in Tree::drawCyl\\( \\)\n$");
}

TEST(TreeDeath, GrowingSegmentWithoutAQuadricEndsTheProgram) {
  Tree t;
  makeTree(t, 1);
  EXPECT_EXIT(
      {
        endFailuresWithTheirStatus();
        glrec::reset();
        glrec::failQuadrics(true);
        t.draw(1);
      },
      ::testing::ExitedWithCode(1),
      "^Something went wrong when creating a gluNewQuadric in animateCyl\\( \\)\n$");
}

TEST(TreeDeath, UnknownTypeEndsTheProgram) {
  Tree t;
  makeTree(t, 3);
  EXPECT_EXIT(
      {
        endFailuresWithTheirStatus();
        glrec::reset();
        t.draw(1);
      },
      ::testing::ExitedWithCode(1), "^We really should not be here.\n$");
}

}  // namespace
