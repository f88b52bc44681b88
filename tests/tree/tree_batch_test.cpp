// The batched drawing against the literal one: the same walk must put the
// same segments and leaves in the same places, in the same colours, with
// far fewer calls.
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <ostream>
#include <vector>

#include "tests/support/gl_recorder.h"
#include "tests/tree/tree_test_access.h"
#include "tree/draw_mode.h"
#include "tree/matrix_stack.h"
#include "tree/tree.h"

namespace {

// Gap allowed on each coordinate, since the two drawings work out a position along different
// routes and may round differently. Leaf colours and swing angles get no such margin below.
constexpr double kTolerance = 1e-5;

// Seeding right before init gives two trees made with equal arguments the same leaves. The type is
// overwritten after init has drawn its own, so the leaves' random numbers don't depend on the type
// asked for. Growth goes last because init leaves it at 0.
void makeTree(Tree& t, int type, float growth) {
  srand(7);
  t.init();
  TreeTestAccess::setType(t, type);
  t.updateGrowth(growth);
}

// Returns copies in drawing order. The copies outlive the next glrec::reset, and the index
// arithmetic in the comparison relies on the order.
std::vector<glrec::Vertex> verticesOf(unsigned primitive) {
  std::vector<glrec::Vertex> out;
  for (const glrec::Vertex& v : glrec::vertices())
    if (v.primitive == primitive) out.push_back(v);
  return out;
}

void expectSame(const glrec::Vec3& got, const glrec::Vec3& want, const char* what, size_t i) {
  EXPECT_NEAR(got.x, want.x, kTolerance) << what << " " << i;
  EXPECT_NEAR(got.y, want.y, kTolerance) << what << " " << i;
  EXPECT_NEAR(got.z, want.z, kTolerance) << what << " " << i;
}

// Points spaced evenly round a ring average to its centre, which lets a ring be compared with a
// cylinder's end. An empty list skips the division and gives the origin.
glrec::Vec3 mean(const std::vector<glrec::Vec3>& points) {
  glrec::Vec3 m{0, 0, 0};
  for (const glrec::Vec3& p : points) {
    m.x += p.x / points.size();
    m.y += p.y / points.size();
    m.z += p.z / points.size();
  }
  return m;
}

struct Case {
  int type;
  int depth;
  float growth;
};

std::ostream& operator<<(std::ostream& os, const Case& c) {
  return os << "type " << c.type << " depth " << c.depth << " growth " << c.growth;
}

class SameTreeBothWays : public ::testing::TestWithParam<Case> {};

// Two trees made alike, one drawn each way, twice, so the second draw also
// covers a done tree's kept bark and leaves that have swung once already.
TEST_P(SameTreeBothWays, SegmentsAndLeavesLandAlike) {
  const Case& c = GetParam();
  Tree literal, batched;
  makeTree(literal, c.type, c.growth);
  makeTree(batched, c.type, c.growth);

  for (int pass = 0; pass < 2; ++pass) {
    // The draw mode is global, so it is set before each draw and not once per tree.
    setDrawMode(DrawMode::immediate);
    glrec::reset();
    literal.draw(c.depth);
    // Copied, not referenced: the recorder is reset before the batched draw, while these are still
    // needed for the comparison.
    const std::vector<glrec::Cylinder> cylinders = glrec::cylinders();
    const std::vector<glrec::Vertex> polygons = verticesOf(GL_POLYGON);

    setDrawMode(DrawMode::batched);
    glrec::reset();
    batched.draw(c.depth);
    const std::vector<glrec::Vertex> triangles = verticesOf(GL_TRIANGLES);
    // A batched draw must never fall back to glBegin, must leave GL's matrix stack as deep as it
    // found it, and must still advance the tree's done flag and depth as the literal draw does.
    EXPECT_EQ(glrec::count("glBegin"), 0);
    EXPECT_EQ(glrec::modelviewDepth(), 1);
    EXPECT_EQ(batched.isDone(), literal.isDone());
    EXPECT_EQ(batched.getDepth(), literal.getDepth());

    // Bark first: 16 triangles a segment, its rings centred on the
    // cylinder's ends. Then three fans of six triangles a leaf.
    const size_t barkVertices = cylinders.size() * 16 * 3;
    // A leaf is three outlines of 8 vertices, hence 24, and becomes 18 triangles. Type 0 at depth
    // 4 has 24 segments and 4 leaves: 24 * 48 + 4 * 54 = 1368 vertices. This must be an ASSERT, as
    // the loops below index by these sizes.
    ASSERT_EQ(triangles.size(), barkVertices + polygons.size() / 24 * 18 * 3) << "pass " << pass;
    for (size_t s = 0; s < cylinders.size(); ++s) {
      std::vector<glrec::Vec3> low, high;
      for (size_t k = 0; k < 8; ++k) {
        // A segment takes 48 vertices, 6 for each of its 8 sides. A side's first vertex lies on
        // the low ring and its second on the high one, so side 2 of segment 1 is read at 60 and
        // 61.
        low.push_back(triangles[48 * s + 6 * k].pos);
        high.push_back(triangles[48 * s + 6 * k + 1].pos);
      }
      expectSame(mean(low), cylinders[s].base, "segment base", s);
      expectSame(mean(high), cylinders[s].top, "segment top", s);
      EXPECT_FLOAT_EQ(triangles[48 * s].colour.r, 0.3f);
      EXPECT_FLOAT_EQ(triangles[48 * s].colour.g, 0.2f);
    }
    // Outline o of a leaf: fan triangle j holds vertices 0, j + 1, j + 2.
    for (size_t v = 0; v < polygons.size(); ++v) {
      const size_t outline = v / 8, corner = v % 8;
      // Corner 0 is in every triangle of the fan, so the first one serves. Corners 1 to 6 are the
      // second vertex of triangle corner - 1, and corner 7 appears only as the last vertex of
      // triangle 5. Vertex 21 is corner 5 of outline 2: triangle 2 * 6 + 4 = 16, slot 1.
      const size_t tri = outline * 6 + (corner == 0 ? 0 : corner == 7 ? 5 : corner - 1);
      const size_t slot = corner == 0 ? 0 : corner == 7 ? 2 : 1;
      const glrec::Vertex& got = triangles[barkVertices + 3 * tri + slot];
      expectSame(got.pos, polygons[v].pos, "leaf vertex", v);
      EXPECT_EQ(got.colour.r, polygons[v].colour.r) << v;
      EXPECT_EQ(got.colour.g, polygons[v].colour.g) << v;
      EXPECT_EQ(got.colour.b, polygons[v].colour.b) << v;
    }
  }
  // Compared exactly after both passes: each way must have swung a leaf equally often and in the
  // same float steps.
  for (size_t i = 0; i < 10; ++i) {
    EXPECT_EQ(batched.getLeaf(i).getSwingAngle(), literal.getLeaf(i).getSwingAngle()) << i;
    EXPECT_EQ(batched.getLeaf(i).isDone(), literal.getLeaf(i).isDone()) << i;
  }
}

// Depth 11 for types 0 and 2, and depth 7 for type 1, finish the tree in the first pass, so the
// second pass draws kept bark. The other depths leave it growing.
const Case kCases[] = {
    {0, 1, 0.37f}, {0, 4, 0.1f}, {0, 10, 0.37f}, {0, 11, 0.3f},
    {1, 3, 0.37f}, {1, 6, 0.15f}, {1, 7, 0.3f},
    {2, 5, 0.37f}, {2, 10, 0.25f}, {2, 11, 0.3f},
};
INSTANTIATE_TEST_SUITE_P(Shapes, SameTreeBothWays, ::testing::ValuesIn(kCases));

int calls(const char* name) { return glrec::count(name); }

// Depth 7 is one past the last growing depth of type 1, so the first draw finishes the tree. Its
// bark is filed under the finished depth, 6, not the 7 asked for, which is why the later draws at
// 6 can reuse it.
TEST(TreeBatch, ADoneTreesBarkIsBuiltOnceAndKept) {
  setDrawMode(DrawMode::batched);
  Tree t;
  makeTree(t, 1, 0.3f);
  glrec::reset();
  t.draw(7);
  ASSERT_TRUE(t.isDone());
  EXPECT_EQ(calls("keepInBuffers"), 1);
  EXPECT_EQ(calls("drawKept"), 1);
  EXPECT_EQ(calls("drawBatch"), 1);  // the leaves
  EXPECT_EQ(t.keptBarkDepth(), 6);
  // Once the bark is in buffers, the CPU copy is emptied.
  EXPECT_TRUE(t.barkBatch().empty());
  const float swing = t.getLeaf(0).getSwingAngle();

  for (int frame = 0; frame < 3; ++frame) {
    glrec::reset();
    t.draw(6);
    EXPECT_EQ(calls("keepInBuffers"), 0);
    EXPECT_EQ(calls("drawKept"), 1);
    EXPECT_EQ(calls("drawBatch"), 1);
    // Three copies of 1 + 2 + 4 + 8 + 16 + 32 = 63 segments make 189. The three trunks bear no
    // leaves, which leaves 186. The first argument of both calls is the number of triangles.
    EXPECT_EQ(glrec::callsNamed("drawKept")[0].args[0], 189 * 16);
    EXPECT_EQ(glrec::callsNamed("drawBatch")[0].args[0], 186 * 18);
  }
  // The leaves still swing with every draw.
  EXPECT_NE(t.getLeaf(0).getSwingAngle(), swing);

  // Another depth builds the bark again.
  glrec::reset();
  t.draw(3);
  EXPECT_EQ(calls("keepInBuffers"), 1);
  EXPECT_EQ(t.keptBarkDepth(), 3);
}

// Bark changes with the growth until the tree is done, so nothing may be kept and the kept depth
// stays at -1. Both bark and leaves go out as batches, hence two calls. Depth 5 of type 0 has 24
// full and 12 growing segments.
TEST(TreeBatch, AGrowingTreeIsBuiltAgainEveryDraw) {
  setDrawMode(DrawMode::batched);
  Tree t;
  makeTree(t, 0, 0.2f);
  for (float g : {0.2f, 0.4f}) {
    t.updateGrowth(g);
    glrec::reset();
    t.draw(5);
    EXPECT_EQ(calls("keepInBuffers"), 0);
    EXPECT_EQ(calls("drawKept"), 0);
    EXPECT_EQ(calls("drawBatch"), 2);
    EXPECT_EQ(t.keptBarkDepth(), -1);
    EXPECT_EQ(t.barkBatch().triangles(), static_cast<size_t>((24 + 12) * 16));
  }
}

TEST(TreeBatch, DepthZeroDrawsNothing) {
  setDrawMode(DrawMode::batched);
  for (int type = 0; type < 3; ++type) {
    Tree t;
    makeTree(t, type, 0.3f);
    glrec::reset();
    t.draw(0);
    // The whole call list must be empty, so even a matrix call or a draw of an empty batch would
    // fail here.
    EXPECT_TRUE(glrec::calls().empty()) << type;
  }
}

// The CPU stack must place points where GL's own stack does.
TEST(MatrixStack, FollowsTheRulesOfGlsStack) {
  glrec::reset();
  MatrixStack s;
  // Runs one step on each stack, keeping the two sequences paired. A step added to one side alone
  // would make every later comparison meaningless.
  auto both = [&](auto onStack, auto onGl) {
    onStack();
    onGl();
  };
  both([&] { s.scale(0.7f, 0.7f, 0.7f); }, [] { glScalef(0.7f, 0.7f, 0.7f); });
  both([&] { s.translate(0, -0.7f, 0); }, [] { glTranslatef(0, -0.7f, 0); });
  both([&] { s.push(); }, [] { glPushMatrix(); });
  both([&] { s.rotate(75, 0, 1, 0); }, [] { glRotatef(75, 0, 1, 0); });
  both([&] { s.rotate(-25, 0, 0, 1); }, [] { glRotatef(-25, 0, 0, 1); });
  both([&] { s.translate(0.05f, 0.4f, 0); }, [] { glTranslatef(0.05f, 0.4f, 0); });
  both([&] { s.rotate(270, 1, 0, 0); }, [] { glRotatef(270, 1, 0, 0); });
  // A copy of the pushed level, taken before the pop below discards it.
  const Mat4 deep = s.top();
  for (int i = 0; i < 16; ++i) EXPECT_NEAR(deep.m[i], glrec::modelview()[i], 1e-6) << i;
  float p[3];
  deep.apply(0.1f, 0.2f, 0.3f, p);
  const glrec::Vec3 want = glrec::transform(0.1, 0.2, 0.3);
  EXPECT_NEAR(p[0], want.x, 1e-6);
  EXPECT_NEAR(p[1], want.y, 1e-6);
  EXPECT_NEAR(p[2], want.z, 1e-6);
  both([&] { s.pop(); }, [] { glPopMatrix(); });
  // After the pop, both must be back at the scale and drop that were set before the push.
  for (int i = 0; i < 16; ++i) EXPECT_NEAR(s.top().m[i], glrec::modelview()[i], 1e-6) << i;
  // One pop more than there were pushes: the last matrix must stay, as GL also keeps its stack on
  // underflow.
  s.pop();
  EXPECT_EQ(s.depth(), 1u);
}

// The match is exact and case-sensitive. A null pointer is valid input and, like any other text
// tried here, selects batched.
TEST(DrawMode, OnlyImmediateSelectsTheLiteralDrawing) {
  EXPECT_EQ(drawModeFrom("immediate"), DrawMode::immediate);
  EXPECT_EQ(drawModeFrom(nullptr), DrawMode::batched);
  EXPECT_EQ(drawModeFrom(""), DrawMode::batched);
  EXPECT_EQ(drawModeFrom("Immediate"), DrawMode::batched);
  EXPECT_EQ(drawModeFrom("batched"), DrawMode::batched);
}

}  // namespace
