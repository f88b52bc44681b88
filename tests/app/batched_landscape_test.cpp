// The batched landscape: where the eye of a frame stands, when the faint
// layers can come blended already, and what the batched frame blends.
#include <gtest/gtest.h>

#include <GL/gl.h>

#include <cmath>

#include "app/batched_landscape.h"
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
      {0, 0.5f, 11.0f, true, false},  // past the ground's near edge
      {0, 0.15f, 1.6f, true, false},  // low enough for the near plane to cut the ground
      {-11, 0.5f, 0, true, false},    // beside the ground
      {0, 0.5f, -10.5f, false, false},  // behind the sky wall
      {0, -0.5f, 1.6f, false, false},   // under the ground
  };
  for (const Where& w : cases) {
    EXPECT_EQ(layersLieOverOneColour(w.x, w.y, w.z), w.oneColour) << w.x << " " << w.y << " " << w.z;
    EXPECT_EQ(groundHidesBelowFrom(w.x, w.y, w.z), w.hidesBelow) << w.x << " " << w.y << " " << w.z;
  }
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
