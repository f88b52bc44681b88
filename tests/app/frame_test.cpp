// One frame: the landscape, the row of trees and the hand-over to the next tree.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include <GL/gl.h>

#include "app/frame.h"
#include "tests/support/scene_fixture.h"
#include "tree/draw_mode.h"

namespace {

using Frame = SceneTest;

struct Placement {
  int slot;
  double turn;
};

// Trees placed in the row, in drawing order: each placement is the slot's
// translation followed by its turn about the vertical axis.
std::vector<Placement> placements() {
  std::vector<Placement> out;
  const auto& cs = glrec::calls();
  for (std::size_t i = 0; i + 1 < cs.size(); ++i) {
    if (cs[i].name != "glTranslatef" || cs[i + 1].name != "glRotatef") continue;
    for (int k = 0; k < kMaxTrees; ++k)
      if (cs[i].args == std::vector<double>{treepos[k], 0.0, static_cast<double>(k)})
        out.push_back({k, cs[i + 1].args[0]});
  }
  return out;
}

int growingSegments() {
  int n = 0;
  for (const glrec::Call& c : glrec::callsNamed("gluCylinder"))
    if (c.args[2] != 0.5) ++n;
  return n;
}

TEST_F(Frame, DrawsTheGrowingTreeAtItsDepthInItsSlot) {
  g_fastgrowth.store(2.9f);
  ::testing::internal::CaptureStderr();
  displayFunc();
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(trees[0]->getDepth(), 2);  // truncated
  for (int k = 1; k < kMaxTrees; ++k) EXPECT_EQ(trees[k]->getDepth(), 0);
  // Only tree 0 is placed, not turned, at its sideways offset in row units.
  const auto placed = placements();
  ASSERT_EQ(placed.size(), 1u);
  EXPECT_EQ(placed[0].slot, 0);
  EXPECT_EQ(placed[0].turn, 0.0);
  EXPECT_EQ(currTree.load(), 0);
  EXPECT_EQ(glrec::modelviewDepth(), 1);
  EXPECT_EQ(glrec::textureDepth(), 1);
  EXPECT_FALSE(glrec::stackUnderflow());
  EXPECT_EQ(glrec::count("glutSwapBuffers"), 1);
}

TEST_F(Frame, TheFrameInWhichTreeThreeIsDoneHandsOverToTreeFour) {
  for (int k = 0; k < 4; ++k) finish(*trees[k]);
  currTree.store(3);
  g_fastgrowth.store(11.0f);
  g_growth.store(0.2f);
  glrec::reset();
  ::testing::internal::CaptureStderr();
  displayFunc();
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "3\n");
  EXPECT_EQ(currTree.load(), 4);
  EXPECT_EQ(g_fastgrowth.load(), 0.0f);
  EXPECT_EQ(g_growth.load(), 0.0f);
  EXPECT_TRUE(g_moveback.load());
  for (int k = 0; k < 4; ++k) EXPECT_EQ(trees[k]->getDepth(), finishedDepth(*trees[k]));
  EXPECT_EQ(trees[4]->getDepth(), 0);
  // Trees 0 to 3 finished, then tree 4 in its own slot, turned by 120 degrees.
  const auto placed = placements();
  ASSERT_EQ(placed.size(), 5u);
  for (int k = 0; k < 5; ++k) {
    EXPECT_EQ(placed[k].slot, k);
    EXPECT_EQ(placed[k].turn, 30.0 * k);
  }
  EXPECT_EQ(growingSegments(), 0);
}

TEST_F(Frame, AfterTheLastTreeEveryFrameDrawsAllTwentyFinished) {
  for (Tree* t : trees) finish(*t);
  currTree.store(19);
  glrec::reset();
  ::testing::internal::CaptureStderr();
  displayFunc();
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "19\n");
  EXPECT_EQ(currTree.load(), 20);
  for (int frame = 0; frame < 3; ++frame) {
    glrec::reset();
    ::testing::internal::CaptureStderr();
    displayFunc();
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(placements().size(), 20u);
    EXPECT_EQ(growingSegments(), 0);
    EXPECT_EQ(currTree.load(), 20);
  }
}

TEST_F(Frame, SkyAndSnowOffsetsGrowBeforeTheyAreUsed) {
  displayFunc();
  const auto translates = glrec::callsNamed("glTranslatef");
  // The two texture-matrix translations come last in the frame.
  ASSERT_GE(translates.size(), 2u);
  EXPECT_FLOAT_EQ(translates[translates.size() - 2].args[0], 0.0005f);
  EXPECT_FLOAT_EQ(translates.back().args[0], 0.00001f);
  glrec::reset();
  displayFunc();
  const auto second = glrec::callsNamed("glTranslatef");
  EXPECT_FLOAT_EQ(second[second.size() - 2].args[0], 0.001f);
}

TEST_F(Frame, LandscapeColoursAndShapes) {
  displayFunc();
  int groundWhite = 0, faint08 = 0, faint09 = 0, hillWhite = 0;
  for (const glrec::Vertex& v : glrec::vertices()) {
    if (v.primitive == GL_TRIANGLE_STRIP && v.colour.a == 1.0) ++groundWhite;
    if (v.primitive == GL_QUADS && std::fabs(v.colour.a - 0.08) < 1e-6) ++faint08;
    if (v.primitive == GL_TRIANGLE_FAN && std::fabs(v.colour.a - 0.09) < 1e-6) ++faint09;
    if (v.primitive == GL_TRIANGLE_FAN && v.colour.a == 1.0) ++hillWhite;
  }
  EXPECT_EQ(groundWhite, 4);
  EXPECT_EQ(faint08, 8);  // the sky wall and the ground layer, which sets no colour
  EXPECT_EQ(hillWhite, 1801);
  EXPECT_EQ(faint09, 1801);
  EXPECT_EQ(glrec::count("glEnable"), glrec::count("glDisable"));
}

TEST_F(Frame, TheHillOverlayCentreCarriesTheGroundLayersLastTexCoord) {
  displayFunc();
  const auto& vs = glrec::vertices();
  for (std::size_t i = 0; i < vs.size(); ++i) {
    if (vs[i].primitive == GL_TRIANGLE_FAN && std::fabs(vs[i].colour.a - 0.09) < 1e-6) {
      EXPECT_EQ(vs[i].s, 1.0);
      EXPECT_EQ(vs[i].t, 0.0);
      EXPECT_FLOAT_EQ(vs[i + 1].s, std::sin(0.0f));
      EXPECT_FLOAT_EQ(vs[i + 2].t, std::cos(0.1f));
      return;
    }
  }
  FAIL() << "no hill overlay drawn";
}

// The batched drawing: the hill's fans stop at the first point past a full
// turn, and each tree goes to GL as a couple of batches, no primitive of its own.
// From low over the ground, too near it for the near plane to leave the
// ground hiding what lies below it, the fans are drawn whole.
TEST_F(Frame, BatchedHillFansStopOnceTheyCoverTheEllipse) {
  setDrawMode(DrawMode::batched);
  m_look_from.store(pt3d(0.0f, -0.2f, 0.8f));
  displayFunc();
  std::vector<glrec::Vertex> hill, overlay;
  for (const glrec::Vertex& v : glrec::vertices()) {
    if (v.primitive != GL_TRIANGLE_FAN) continue;
    (v.colour.a == 1.0 ? hill : overlay).push_back(v);
  }
  ASSERT_EQ(hill.size(), 65u);  // the centre and 64 rim points
  ASSERT_EQ(overlay.size(), 65u);
  // The parameter of the last rim point, read back from the overlay's
  // texture coordinates (sin a, cos a), lies just past a full turn.
  const double last = std::atan2(overlay.back().s, overlay.back().t);
  EXPECT_GT(last, 0.0);
  EXPECT_LT(last, 0.1);
  const double before = std::atan2(overlay[63].s, overlay[63].t);
  EXPECT_LT(before, 0.0);
  // The same points as the literal fan's first winding.
  setDrawMode(DrawMode::immediate);
  glrec::reset();
  displayFunc();
  std::vector<glrec::Vertex> literal;
  for (const glrec::Vertex& v : glrec::vertices())
    if (v.primitive == GL_TRIANGLE_FAN && v.colour.a == 1.0) literal.push_back(v);
  ASSERT_EQ(literal.size(), 1801u);
  for (std::size_t i = 0; i < hill.size(); ++i) {
    EXPECT_EQ(hill[i].pos.x, literal[i].pos.x) << i;
    EXPECT_EQ(hill[i].pos.y, literal[i].pos.y) << i;
  }
}

// From where the piece starts the ground hides everything below it at the
// far end: the hill's triangles leave out what lies there within the
// ground's width, and cover the rest of the first winding's ellipse.
TEST_F(Frame, BatchedHillLeavesOutWhatTheGroundHides) {
  setDrawMode(DrawMode::immediate);
  displayFunc();
  // The start's view moves the scene frame by (0, -0.5, -1.6), no turn.
  const auto scene = [](const glrec::Vertex& v) { return glrec::Vec3{v.pos.x, v.pos.y + 0.5, 0}; };
  std::vector<glrec::Vec3> winding;
  for (const glrec::Vertex& v : glrec::vertices())
    if (v.primitive == GL_TRIANGLE_FAN && v.colour.a == 1.0 && winding.size() < 65)
      winding.push_back(scene(v));
  ASSERT_EQ(winding.size(), 65u);

  setDrawMode(DrawMode::batched);
  glrec::reset();
  displayFunc();
  std::vector<glrec::Vec3> hill;
  int overlay = 0;
  for (const glrec::Vertex& v : glrec::vertices()) {
    if (v.primitive != GL_TRIANGLES) continue;
    if (v.colour.a == 1.0) {
      hill.push_back(scene(v));
    } else {
      ++overlay;
    }
  }
  ASSERT_GT(hill.size(), 0u);
  ASSERT_EQ(hill.size() % 3, 0u);
  EXPECT_EQ(overlay, static_cast<int>(hill.size()));

  for (std::size_t i = 0; i < hill.size(); i += 3) {
    const glrec::Vec3 &a = hill[i], &b = hill[i + 1], &c = hill[i + 2];
    const double cy = (a.y + b.y + c.y) / 3, cx = (a.x + b.x + c.x) / 3;
    EXPECT_TRUE(cy > -1e-4 || std::fabs(cx) > 10 - 1e-4) << cx << " " << cy;
  }
  // The cells of a grid over the hill's plane whose centres some triangle
  // of a list (three points each) covers.
  constexpr double kCell = 0.05, kLeft = -30, kBottom = -19;
  constexpr int kColumns = 1200, kRows = 400;
  const auto covered = [&](const std::vector<glrec::Vec3>& triangles) {
    std::vector<char> grid(kColumns * kRows, 0);
    const auto side = [](const glrec::Vec3& a, const glrec::Vec3& b, double x, double y) {
      return (b.x - a.x) * (y - a.y) - (b.y - a.y) * (x - a.x);
    };
    for (std::size_t i = 0; i + 2 < triangles.size(); i += 3) {
      const glrec::Vec3 &a = triangles[i], &b = triangles[i + 1], &c = triangles[i + 2];
      const int x0 = std::max(0, static_cast<int>((std::min({a.x, b.x, c.x}) - kLeft) / kCell));
      const int x1 = std::min(kColumns - 1, static_cast<int>((std::max({a.x, b.x, c.x}) - kLeft) / kCell));
      const int y0 = std::max(0, static_cast<int>((std::min({a.y, b.y, c.y}) - kBottom) / kCell));
      const int y1 = std::min(kRows - 1, static_cast<int>((std::max({a.y, b.y, c.y}) - kBottom) / kCell));
      for (int row = y0; row <= y1; ++row)
        for (int column = x0; column <= x1; ++column) {
          const double x = kLeft + (column + 0.5) * kCell, y = kBottom + (row + 0.5) * kCell;
          const double u = side(a, b, x, y), v = side(b, c, x, y), w = side(c, a, x, y);
          if ((u >= 0 && v >= 0 && w >= 0) || (u <= 0 && v <= 0 && w <= 0)) grid[row * kColumns + column] = 1;
        }
    }
    return grid;
  };
  // The first winding's ellipse above the ground and beside the ground's
  // width: the later windings' slivers past it are finer than the grid.
  std::vector<glrec::Vec3> fan;
  for (std::size_t i = 1; i + 1 < winding.size(); ++i)
    fan.insert(fan.end(), {winding[0], winding[i], winding[i + 1]});
  const std::vector<char> ellipse = covered(fan), drawn = covered(hill);
  int expected = 0, differ = 0;
  for (int row = 0; row < kRows; ++row)
    for (int column = 0; column < kColumns; ++column) {
      const double x = kLeft + (column + 0.5) * kCell, y = kBottom + (row + 0.5) * kCell;
      const bool inSight = ellipse[row * kColumns + column] && (y > 0 || std::fabs(x) > 10);
      expected += inSight;
      differ += inSight != static_cast<bool>(drawn[row * kColumns + column]);
    }
  ASSERT_GT(expected, 0);
  EXPECT_LE(differ, expected / 100) << expected;
}

TEST_F(Frame, BatchedFullRowDrawsEachTreeInTwoCalls) {
  setDrawMode(DrawMode::batched);
  for (Tree* t : trees) finish(*t);
  currTree.store(20);
  for (int frame = 0; frame < 2; ++frame) {
    glrec::reset();
    displayFunc();
    EXPECT_EQ(placements().size(), 20u);
    EXPECT_EQ(glrec::count("keepInBuffers"), 0);  // kept since they were finished
    EXPECT_EQ(glrec::count("drawKept"), 20);
    EXPECT_EQ(glrec::count("drawBatch"), 20);
    // The ground layer, over the ground it hides, the sky wall, the hill, its overlay.
    EXPECT_EQ(glrec::count("glBegin"), 4);
    EXPECT_EQ(glrec::count("gluCylinder"), 0);
    EXPECT_EQ(glrec::modelviewDepth(), 1);
  }
}

}  // namespace
