// The batched landscape: where the eye of a frame stands, when the faint
// layers can come blended already, and what the batched frame blends.
#include <gtest/gtest.h>

#include <GL/gl.h>

#include <cmath>
#include <vector>

#include "app/batched_landscape.h"
#include "app/hill_cut.h"
#include "app/hill_rim.h"
#include "app/frame.h"
#include "tests/support/scene_fixture.h"
#include "tree/draw_mode.h"
#include "view/eye_position.h"

namespace {

struct EyeCase {
  pt3d base, current;
  float x, y, z;
};

// Base and current eyes looking at the origin, up along y: the composed
// eye stands back from the current one by the base's distance.
TEST(ComposedEye, StandsWhereBothLookAtsTogetherPutIt) {
  const pt3d to(0, 0, 0), up(0, 1, 0);
  const EyeCase cases[] = {
      {pt3d(0, 0, 0.8f), pt3d(0, 0, 0.8f), 0, 0, 1.6f},  // the piece at its start
      {pt3d(0, 0, 0.8f), pt3d(1, 0, 0), 1.8f, 0, 0},     // "r": back along +x
      {pt3d(0, 0, 0.8f), pt3d(0, 0, -1), 0, 0, -1.8f},   // "b"
      {pt3d(0, 0, 2.0f), pt3d(0, 0, 3.0f), 0, 0, 5.0f},
  };
  for (const EyeCase& c : cases) {
    const pt3d e = composedEye(c.base, c.current, to, up);
    EXPECT_NEAR(e.getX(), c.x, 1e-5);
    EXPECT_NEAR(e.getY(), c.y, 1e-5);
    EXPECT_NEAR(e.getZ(), c.z, 1e-5);
  }
}

TEST(ComposedEye, LooksWhereBothLookAtsTogetherTurnIt) {
  const pt3d to(0, 0, 0), up(0, 1, 0);
  const pt3d side = composedForward(pt3d(0, 0, 0.8f), pt3d(1, 0, 0), to, up);
  EXPECT_NEAR(side.getX(), -1.0, 1e-6);
  EXPECT_NEAR(side.getZ(), 0.0, 1e-6);
  const pt3d ahead = composedForward(pt3d(0, 0, 0.8f), pt3d(0, 0, 0.8f), to, up);
  EXPECT_NEAR(ahead.getZ(), -1.0, 1e-6);
}

struct Where {
  float x, y, z;
  bool oneColour, hidesBelow;
};

TEST(BatchedLandscape, LayersComeBlendedOnlyWhereTheyLieOverOneColour) {
  const Where cases[] = {
      {0, 0.5f, 1.6f, true, true},    // the start
      {0, 0.5f, 11.0f, true, false},  // past the ground's near edge: not all of it
      {0, 0.5f, 10.7f, true, true},   // less far: all of it
      {0, 0.5f, 9.9995f, true, true},  // on the near edge
      {0, 0.15f, 1.6f, true, false},  // low enough for the near plane to cut the ground
      {-11, 0.5f, 0, true, false},    // beside the ground
      {0, 0.5f, -10.5f, false, false},  // behind the sky wall
      {0, -0.5f, 1.6f, false, false},   // under the ground
  };
  for (const Where& w : cases) {
    EXPECT_EQ(layersLieOverOneColour(w.x, w.y, w.z), w.oneColour) << w.x << " " << w.y << " " << w.z;
    // The wall reaches 10 below the ground.
    EXPECT_EQ(groundHidesDownTo(-10.0f, w.x, w.y, w.z) <= -10.0f, w.hidesBelow)
        << w.x << " " << w.y << " " << w.z;
  }
}

// Beyond the near edge the ground hides the wall from the ground down to
// where the line to the point crosses the ground at the near edge: from
// (0, 0.5, 11) the point 10 below, a hundredth short of it; further back
// less. Where the climax leaves the eye, all of the wall's lower half.
TEST(BatchedLandscape, BeyondTheNearEdgeTheGroundHidesDownToTheLineOverTheEdge) {
  EXPECT_NEAR(groundHidesDownTo(-10.0f, 0, 0.5f, 11.0f), -0.99 * 10.0, 1e-4);
  EXPECT_GT(groundHidesDownTo(-10.0f, 0, 0.5f, 12.0f), groundHidesDownTo(-10.0f, 0, 0.5f, 11.0f));
  EXPECT_LE(groundHidesDownTo(-10.0f, 0, 0.5f, 10.7f), -10.0f);
}

double area(const std::vector<FanPoint>& triangles, bool (*where)(const FanPoint&)) {
  double sum = 0;
  for (std::size_t i = 0; i + 2 < triangles.size(); i += 3) {
    const FanPoint &a = triangles[i], &b = triangles[i + 1], &c = triangles[i + 2];
    const FanPoint mid{(a.x + b.x + c.x) / 3, (a.y + b.y + c.y) / 3, 0, 0};
    if (where(mid)) sum += std::fabs((b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y)) / 2;
  }
  return sum;
}

bool inside(const FanPoint& a, const FanPoint& b, const FanPoint& c, double x, double y) {
  const auto side = [&](const FanPoint& p, const FanPoint& q) {
    return (q.x - p.x) * (y - p.y) - (q.y - p.y) * (x - p.x);
  };
  const double u = side(a, b), v = side(b, c), w = side(c, a);
  return (u >= 0 && v >= 0 && w >= 0) || (u <= 0 && v <= 0 && w <= 0);
}

// A triangle from below the hidden depth to above the ground, across the
// square's side: what is left is its area outside the hidden part (counted
// on a fine grid), and every point left on a cut carries the texture
// coordinate of its place.
TEST(HillCut, LeavesAllButTheHiddenPart) {
  // s runs with x, t with y, as an affine field over the triangle.
  const FanPoint a{0, -6, 0, -6}, b{18, 2, 18, 2}, c{-4, 2, -4, 2};
  std::vector<FanPoint> out;
  cutHiddenBelow(a, b, c, 10.0f, -4.0f, out);
  ASSERT_EQ(out.size() % 3, 0u);
  const double left = area(out, [](const FanPoint&) { return true; });
  double expected = 0;
  const double cell = 0.01;
  for (double x = -4; x < 18; x += cell)
    for (double y = -6; y < 2; y += cell) {
      const double cx = x + cell / 2, cy = y + cell / 2;
      const bool hidden = cy > -4 && cy < 0 && std::fabs(cx) < 10;
      if (!hidden && inside(a, b, c, cx, cy)) expected += cell * cell;
    }
  EXPECT_NEAR(left, expected, 0.01 * expected);
  EXPECT_GT(area(out, [](const FanPoint& p) { return p.y < 0 && p.y > -4; }), 0.0);
  for (const FanPoint& p : out) {
    EXPECT_NEAR(p.s, p.x, 1e-4);
    EXPECT_NEAR(p.t, p.y, 1e-4);
  }
}

// Two fan triangles sharing an edge cut it at the very same points.
TEST(HillCut, NeighboursShareTheirCutPoints) {
  const FanPoint centre{0, -9, 1, 0}, p{3.1f, 0.7f, 0.3f, 0.9f}, q{-2.9f, 0.75f, -0.2f, 0.95f},
                 r{8.3f, 0.2f, 0.7f, 0.6f};
  std::vector<FanPoint> one, two;
  cutHiddenBelow(centre, q, p, 10.0f, -1e9f, one);
  cutHiddenBelow(centre, p, r, 10.0f, -1e9f, two);
  int shared = 0;
  for (const FanPoint& u : one)
    for (const FanPoint& v : two)
      if (u.y == 0.0f && v.y == 0.0f && u.x == v.x && u.s == v.s && u.t == v.t) ++shared;
  EXPECT_GT(shared, 0);
}

using BatchedFrame = SceneTest;

// Blending goes on once a frame, for the hill's overlay, and the frame ends
// with it on as the fixed state has it; the literal frame never touches it.
int blendSwitches(const char* name) {
  int n = 0;
  for (const glrec::Call& c : glrec::callsNamed(name))
    if (c.args[0] == GL_BLEND) ++n;
  return n;
}

// The hill's first winding with the later windings' slivers covers just
// what all the windings' fans cover: points in a band about the rim, a
// little inside and outside it, each in both or in neither, and with the
// texture coordinates the fan gives where a sliver covers it.
TEST(HillRim, FirstWindingAndSliversCoverWhatAllWindingsCover) {
  std::vector<FanPoint> rim;
  std::size_t firstEnd = 0;  // the first winding's last point: the first past a full turn
  forEachRimPoint(false, [&](float a, float x, float y) {
    if (firstEnd == 0 && a >= kFullTurn) firstEnd = rim.size();
    rim.push_back({x, y, std::sin(a), std::cos(a)});
  });
  struct Triangle {
    FanPoint a, b, c;
  };
  std::vector<Triangle> fans, first, slivers;
  for (std::size_t i = 0; i + 1 < rim.size(); ++i) {
    fans.push_back({kHillCentre, rim[i], rim[i + 1]});
    if (i < firstEnd) first.push_back(fans.back());
  }
  forEachLaterWindingQuad(
      [&](const FanPoint& a, const FanPoint& b, const FanPoint& c) { slivers.push_back({a, b, c}); });
  // Barycentric weights of (x, y) in t; all at least 0 when it lies inside.
  const auto weights = [](const Triangle& t, double x, double y, double w[3]) {
    const double d = (t.b.y - t.c.y) * (t.a.x - t.c.x) + (t.c.x - t.b.x) * (t.a.y - t.c.y);
    w[0] = ((t.b.y - t.c.y) * (x - t.c.x) + (t.c.x - t.b.x) * (y - t.c.y)) / d;
    w[1] = ((t.c.y - t.a.y) * (x - t.c.x) + (t.a.x - t.c.x) * (y - t.c.y)) / d;
    w[2] = 1 - w[0] - w[1];
    return w[0] >= 0 && w[1] >= 0 && w[2] >= 0;
  };
  // The first triangle of a list that holds the point, or null.
  const auto holder = [&](const std::vector<Triangle>& list, double x, double y) -> const Triangle* {
    double w[3];
    for (const Triangle& t : list)
      if (weights(t, x, y, w)) return &t;
    return nullptr;
  };
  int inBand = 0, inSlivers = 0;
  for (int i = 0; i < 20000; ++i) {
    const double angle = 2 * M_PI * (i + 0.37) / 20000, reach = 0.9985 + 0.0016 * ((i * 7919) % 1000) / 1000.0;
    const double x = reach * 30 * std::sin(angle), y = -9 + reach * 10 * std::cos(angle);
    const Triangle* fan = holder(fans, x, y);
    const bool inFirst = holder(first, x, y) != nullptr;
    const Triangle* sliver = inFirst ? nullptr : holder(slivers, x, y);
    ASSERT_EQ(fan != nullptr, inFirst || sliver != nullptr) << "at " << x << ", " << y;
    if (fan == nullptr) continue;
    ++inBand;
    if (sliver == nullptr) continue;
    ++inSlivers;
    // The fan drawn first that holds the point is the one whose pixel lands.
    double wf[3], ws[3];
    weights(*fan, x, y, wf);
    weights(*sliver, x, y, ws);
    EXPECT_NEAR(wf[0] * fan->a.s + wf[1] * fan->b.s + wf[2] * fan->c.s,
                ws[0] * sliver->a.s + ws[1] * sliver->b.s + ws[2] * sliver->c.s, 1e-4);
    EXPECT_NEAR(wf[0] * fan->a.t + wf[1] * fan->b.t + wf[2] * fan->c.t,
                ws[0] * sliver->a.t + ws[1] * sliver->b.t + ws[2] * sliver->c.t, 1e-4);
  }
  EXPECT_GT(inSlivers, 100);  // the band holds slivers the first winding leaves
  EXPECT_GT(inBand, inSlivers);
}

TEST_F(BatchedFrame, BlendsTheOverlayAlone) {
  setDrawMode(DrawMode::batched);
  displayFunc();
  EXPECT_EQ(blendSwitches("glDisable"), 2);
  EXPECT_EQ(blendSwitches("glEnable"), 2);
  const auto& cs = glrec::calls();
  ASSERT_FALSE(cs.empty());
  int last = -1;
  for (std::size_t i = 0; i < cs.size(); ++i)
    if ((cs[i].name == "glEnable" || cs[i].name == "glDisable") && cs[i].args[0] == GL_BLEND)
      last = static_cast<int>(i);
  ASSERT_GE(last, 0);
  EXPECT_EQ(cs[last].name, "glEnable");

  setDrawMode(DrawMode::immediate);
  glrec::reset();
  displayFunc();
  EXPECT_EQ(blendSwitches("glDisable") + blendSwitches("glEnable"), 0);
}

// The opaque ground and sky: every vertex of the ground layer's quad and
// the sky wall at full alpha, the wall from the ground's height up.
TEST_F(BatchedFrame, GroundLayerAndSkyWallOpaqueTheWallAboveTheGround) {
  setDrawMode(DrawMode::batched);
  displayFunc();
  int quads = 0;
  double lowest = 1e9;
  for (const glrec::Vertex& v : glrec::vertices()) {
    if (v.primitive != GL_QUADS) continue;
    ++quads;
    EXPECT_EQ(v.colour.a, 1.0);
    lowest = std::min(lowest, v.t);
  }
  EXPECT_EQ(quads, 8);
  EXPECT_EQ(lowest, 0.0);  // the ground layer's near edge; the wall's lowest t is 0.5
  EXPECT_LE(glrec::count("glTexImage2D"), 2);  // the two layers' textures, made once
  glrec::reset();
  displayFunc();
  EXPECT_EQ(glrec::count("glTexImage2D"), 0);
}

// From behind the sky wall it lies in front of everything: the frame draws
// the landscape blended, as the literal one.
TEST_F(BatchedFrame, FromBehindTheWallBlendsItOverTheScene) {
  setDrawMode(DrawMode::batched);
  m_look_from.store(pt3d(0.0f, 0.0f, -11.0f));
  displayFunc();
  int faint = 0;
  for (const glrec::Vertex& v : glrec::vertices())
    if (v.primitive == GL_QUADS && std::fabs(v.colour.a - 0.08) < 1e-6) ++faint;
  EXPECT_EQ(faint, 8);  // the sky wall and the ground layer
  EXPECT_EQ(blendSwitches("glDisable") + blendSwitches("glEnable"), 0);
}

}  // namespace
