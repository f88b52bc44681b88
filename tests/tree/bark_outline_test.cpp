// A segment seen from the side drawn as its outline: the strip must reach
// as far to either side as the tube does, and where the tube's rings show
// past its ends, as far along it; seen end on, or close by, it stays the
// whole tube. A
// done tree keeps its outlines while the eye rests and makes them again
// when it moves.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <ostream>

#include "tests/support/gl_recorder.h"
#include "tests/tree/tree_test_access.h"
#include "tree/draw_mode.h"
#include "tree/matrix_stack.h"
#include "tree/segment_shape.h"
#include "tree/tree.h"
#include "tree/tree_batch.h"

namespace {

constexpr float kHeight = 0.5f;
// 750 pixels over a 45 degree field of view, as the window shows it.
const float kPixelsAtUnitDistance = static_cast<float>(375 / std::tan(M_PI / 8));

struct Extent {
  double least = 1e30, most = -1e30;
};

// How far the triangles' vertices reach along a direction.
Extent extentAlong(const Batch& b, const double d[3]) {
  Extent e;
  for (std::uint32_t i : b.indices) {
    const BatchVertex& v = b.vertices[i];
    const double s = v.x * d[0] + v.y * d[1] + v.z * d[2];
    e.least = std::min(e.least, s);
    e.most = std::max(e.most, s);
  }
  return e;
}

bool isTubeVertex(const BatchVertex& v, const Batch& tube) {
  for (const BatchVertex& t : tube.vertices)
    if (t.x == v.x && t.y == v.y && t.z == v.z) return true;
  return false;
}

struct Seen {
  const char* name;
  double eye[3];  // the segment runs along z from 0 to kHeight, at the origin
  bool whole;     // drawn as the whole tube
  bool rings;     // drawn with the halves of its rings
};

std::ostream& operator<<(std::ostream& os, const Seen& s) { return os << s.name; }

class BarkOutline : public ::testing::TestWithParam<Seen> {};

TEST_P(BarkOutline, ReachesAsFarAsTheTube) {
  const Seen& s = GetParam();
  // A frame turned and scaled as a walk's are, so that no rim vertex lies
  // on a plain axis.
  const Mat4 at = rotation(17, 0.3f, 1, 0.2f) * scaling(0.7f, 0.7f, 0.7f);
  float eye[3];
  at.apply(static_cast<float>(s.eye[0]), static_cast<float>(s.eye[1]), static_cast<float>(s.eye[2]), eye);
  const BarkView view{{eye[0], eye[1], eye[2]}, kPixelsAtUnitDistance};
  Batch tube, outline;
  addSegment(tube, at, kHeight);
  addSegmentOutline(outline, at, kHeight, view);

  if (s.whole) {
    ASSERT_EQ(outline.triangles(), tube.triangles());
    return;
  }
  EXPECT_EQ(outline.triangles() > 4, s.rings);
  EXPECT_LT(outline.triangles(), tube.triangles());
  for (const BatchVertex& v : outline.vertices) {
    EXPECT_TRUE(isTubeVertex(v, tube));
    EXPECT_EQ(v.r, kBarkColour[0]);
    EXPECT_EQ(v.g, kBarkColour[1]);
    EXPECT_EQ(v.b, kBarkColour[2]);
  }
  // Across the axis as the eye sees it, and along it as seen.
  float base[3], top[3];
  at.apply(0, 0, 0, base);
  at.apply(0, 0, kHeight, top);
  double axis[3], toEye[3];
  for (int k = 0; k < 3; ++k) {
    axis[k] = top[k] - base[k];
    toEye[k] = eye[k] - 0.5 * (base[k] + top[k]);
  }
  const double across[3] = {axis[1] * toEye[2] - axis[2] * toEye[1], axis[2] * toEye[0] - axis[0] * toEye[2],
                            axis[0] * toEye[1] - axis[1] * toEye[0]};
  const double t = (axis[0] * toEye[0] + axis[1] * toEye[1] + axis[2] * toEye[2]) /
                   (toEye[0] * toEye[0] + toEye[1] * toEye[1] + toEye[2] * toEye[2]);
  const double seenAxis[3] = {axis[0] - t * toEye[0], axis[1] - t * toEye[1], axis[2] - t * toEye[2]};
  const Extent tubeAcross = extentAlong(tube, across), outlineAcross = extentAlong(outline, across);
  EXPECT_DOUBLE_EQ(outlineAcross.least, tubeAcross.least);
  EXPECT_DOUBLE_EQ(outlineAcross.most, tubeAcross.most);
  if (s.rings) {
    const Extent tubeAlong = extentAlong(tube, seenAxis), outlineAlong = extentAlong(outline, seenAxis);
    EXPECT_DOUBLE_EQ(outlineAlong.least, tubeAlong.least);
    EXPECT_DOUBLE_EQ(outlineAlong.most, tubeAlong.most);
  }
}

// The tube's radius is 0.03: at a distance of 20 it covers 1.4 pixels.
const Seen kViews[] = {
    {"from the side, far", {300, 40, 0.25}, false, false},
    {"from the side, at 20", {12, -16, 0.25}, false, false},
    {"aslant, far", {200, 100, 300}, false, false},
    {"aslant from above, at 30", {16, 8, 24}, false, true},
    {"aslant from below, at 27", {-12, 16, -18}, false, true},
    {"from the side, close", {0.3, -0.6, 0.25}, true, false},
    {"nearly end on, far", {5, 2, 40}, true, false},
    {"end on from below", {0, 0, -4}, true, false},
};
INSTANTIATE_TEST_SUITE_P(Views, BarkOutline, ::testing::ValuesIn(kViews));

void drawDone(Tree& t, const glrec::Vec3* eye) {
  glrec::reset();
  glrec::placeEye(eye);
  t.draw(7);  // a level past its most: done
}

TEST(BarkOutlineTree, KeptWhileTheEyeRestsAndMadeAgainWhenItMoves) {
  setDrawMode(DrawMode::batched);
  Tree t;
  srand(7);
  t.init();
  TreeTestAccess::setType(t, 1);
  t.updateGrowth(0.3f);
  const glrec::Vec3 eye{15, 5, 60}, moved{15.5, 5, 60};
  drawDone(t, &eye);
  ASSERT_TRUE(t.isDone());
  EXPECT_EQ(glrec::count("keepInBuffers"), 1);
  // The same 189 segments, in at most a third of the triangles of their tubes.
  const double outlineTriangles = glrec::callsNamed("drawKept")[0].args[0];
  EXPECT_LE(outlineTriangles, 189 * 16 / 3);
  EXPECT_EQ(glrec::callsNamed("drawBatch")[0].args[0], 186 * 18);

  drawDone(t, &eye);
  EXPECT_EQ(glrec::count("keepInBuffers"), 0);
  EXPECT_EQ(glrec::callsNamed("drawKept")[0].args[0], outlineTriangles);

  drawDone(t, &moved);
  EXPECT_EQ(glrec::count("keepInBuffers"), 1);
  EXPECT_EQ(glrec::callsNamed("drawBatch")[0].args[0], 186 * 18);

  // With the outlines turned off, and where no eye can be found, the tubes.
  setBarkOutlines(false);
  drawDone(t, &moved);
  EXPECT_EQ(glrec::callsNamed("drawKept")[0].args[0], 189 * 16);
  setBarkOutlines(true);
  drawDone(t, nullptr);
  EXPECT_EQ(glrec::count("keepInBuffers"), 0);
  EXPECT_EQ(glrec::callsNamed("drawKept")[0].args[0], 189 * 16);
}

// A leaf is 0.4 long in its stem's frame: at the tree's size here, far
// off it is a few pixels long, near by a few hundred.
TEST(PlainLeaves, OnlyLeavesShorterThanTheLengthGoWithoutTheirRibs) {
  setDrawMode(DrawMode::batched);
  struct Case {
    double eyeZ;
    float plainBelow;
    size_t trianglesPerLeaf;
  };
  const Case cases[] = {{60, 0, 18}, {60, 100, 6}, {600, 12, 6}, {2, 12, 18}, {2, 0.5f, 18}};
  for (const Case& c : cases) {
    Tree t;
    srand(7);
    t.init();
    TreeTestAccess::setType(t, 1);
    t.updateGrowth(0.3f);
    setPlainLeafPixels(c.plainBelow);
    const glrec::Vec3 eye{0, 0, c.eyeZ};
    drawDone(t, &eye);
    EXPECT_EQ(glrec::callsNamed("drawBatch")[0].args[0], 186 * c.trianglesPerLeaf)
        << "eye at " << c.eyeZ << ", plain below " << c.plainBelow;
    // The blade is drawn all the same.
    EXPECT_EQ(t.leafBatch().vertices.size(), 186 * (c.trianglesPerLeaf == 6 ? 8u : 24u));
  }
  setPlainLeafPixels(0);
}

TEST(PlainLeaves, TakesAPixelCountFromZeroToAHundredAndNothingElse) {
  const struct {
    const char* value;
    float pixels;
  } cases[] = {{nullptr, 0}, {"", 0},   {"12", 12},  {"2.5", 2.5f}, {"0", 0},
               {"100", 100}, {"101", 0}, {"-3", 0}, {"12px", 0},   {"nan", 0}, {"inf", 0}};
  for (const auto& c : cases)
    EXPECT_EQ(plainLeafPixelsFrom(c.value), c.pixels) << (c.value ? c.value : "(unset)");
}

}  // namespace
