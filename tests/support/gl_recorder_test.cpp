/*
 * Checks the recorder by making plain GL, GLU and GLUT calls and reading the results back through
 * glrec. The cases cover the arithmetic and the edges of the model: transform order, separate
 * stacks, pushes and pops beyond the ends, the look-at view, quadric failure and callbacks. The
 * fixture resets before each case, because the recorded state is shared by the whole process.
 */
#include "tests/support/gl_recorder.h"

#include <GL/freeglut.h>
#include <GL/gl.h>
#include <GL/glu.h>
#include <gtest/gtest.h>

namespace {

class GlRecorder : public ::testing::Test {
 protected:
  void SetUp() override { glrec::reset(); }
};

void expectNear(glrec::Vec3 v, double x, double y, double z) {
  EXPECT_NEAR(v.x, x, 1e-9);
  EXPECT_NEAR(v.y, y, 1e-9);
  EXPECT_NEAR(v.z, z, 1e-9);
}

// Transforms compose as GL composes them: the last one applied acts first on
// the vertex.
TEST_F(GlRecorder, VerticesCarryTheModelviewAndColourOfTheirCall) {
  // Read from the scale upwards: (1, 0, 0) is doubled to (2, 0, 0), turned to (0, 2, 0) and
  // shifted to (1, 2, 0); (0, 1, 0) goes through (0, 2, 0) and (-2, 0, 0) to (-1, 0, 0).
  glTranslatef(1, 0, 0);
  glRotatef(90, 0, 0, 1);
  glScalef(2, 2, 2);
  glColor4f(0.5f, 0.25f, 0, 0.75f);
  glBegin(GL_POLYGON);
  glVertex3f(1, 0, 0);
  glColor3f(0, 1, 0);
  glVertex3d(0, 1, 0);
  glEnd();

  const auto& v = glrec::vertices();
  ASSERT_EQ(v.size(), 2u);
  expectNear(v[0].pos, 1, 2, 0);
  expectNear(v[1].pos, -1, 0, 0);
  EXPECT_EQ(v[0].colour.a, 0.75);
  EXPECT_EQ(v[1].colour.g, 1.0);
  EXPECT_EQ(v[1].colour.a, 1.0);
  EXPECT_EQ(v[0].primitive, unsigned(GL_POLYGON));
  EXPECT_EQ(glrec::count("glVertex3f"), 1);
  EXPECT_EQ(glrec::calls().front().name, "glTranslatef");
}

TEST_F(GlRecorder, EachMatrixModeHasItsOwnStack) {
  glPushMatrix();
  glTranslatef(0, 3, 0);
  glMatrixMode(GL_TEXTURE);
  glPushMatrix();
  glPushMatrix();
  EXPECT_EQ(glrec::modelviewDepth(), 2);
  EXPECT_EQ(glrec::textureDepth(), 3);
  glPopMatrix();
  glPopMatrix();
  glMatrixMode(GL_MODELVIEW);
  expectNear(glrec::transform(0, 0, 0), 0, 3, 0);
  glPopMatrix();
  expectNear(glrec::transform(0, 0, 0), 0, 0, 0);
  EXPECT_EQ(glrec::modelviewDepth(), 1);
  EXPECT_EQ(glrec::textureDepth(), 1);
  // The texture stack reached 3, but only model-view pushes count here.
  EXPECT_EQ(glrec::maxModelviewDepth(), 2);
  EXPECT_FALSE(glrec::stackUnderflow());
}

TEST_F(GlRecorder, PopAtTheBottomIsFlaggedAndIgnored) {
  glTranslatef(1, 0, 0);
  glPopMatrix();
  EXPECT_TRUE(glrec::stackUnderflow());
  EXPECT_EQ(glrec::modelviewDepth(), 1);
  expectNear(glrec::transform(0, 0, 0), 1, 0, 0);
}

TEST_F(GlRecorder, PushPastTheLimitIsFlagged) {
  glMatrixMode(GL_TEXTURE);
  // The stack starts at depth 1, so nine pushes fill it and the tenth is refused.
  for (int i = 0; i < 10; ++i) glPushMatrix();
  EXPECT_EQ(glrec::textureDepth(), 10);
  EXPECT_TRUE(glrec::stackOverflow());
}

TEST_F(GlRecorder, LookAtMovesTheEyeToTheOrigin) {
  gluLookAt(0, 0, 5, 0, 0, 0, 0, 1, 0);
  expectNear(glrec::transform(0, 0, 0), 0, 0, -5);
  // gluLookAt multiplies onto the current matrix, so the first view has to be cleared before the
  // second.
  glLoadIdentity();
  gluLookAt(2, 0, 0, 0, 0, 0, 0, 1, 0);
  expectNear(glrec::transform(0, 0, 0), 0, 0, -2);
  expectNear(glrec::transform(0, 1, 0), 0, 1, -2);
}

TEST_F(GlRecorder, QuadricsCanBeMadeToFail) {
  GLUquadric* q = gluNewQuadric();
  ASSERT_NE(q, nullptr);
  EXPECT_EQ(glrec::liveQuadrics(), 1);
  gluQuadricDrawStyle(q, GLU_FILL);
  gluCylinder(q, 0.03, 0.03, 0.5, 8, 8);
  gluDeleteQuadric(q);
  EXPECT_EQ(glrec::liveQuadrics(), 0);
  auto cyl = glrec::callsNamed("gluCylinder");
  ASSERT_EQ(cyl.size(), 1u);
  EXPECT_EQ(cyl[0].args, (std::vector<double>{0.03, 0.03, 0.5, 8, 8}));
  ASSERT_EQ(glrec::cylinders().size(), 1u);
  expectNear(glrec::cylinders()[0].top, 0, 0, 0.5);

  glrec::failQuadrics(true);
  EXPECT_EQ(gluNewQuadric(), nullptr);
}

void onDisplay() {}

TEST_F(GlRecorder, KeepsTheRegisteredCallbacks) {
  glutDisplayFunc(onDisplay);
  EXPECT_EQ(glrec::callbacks().display, &onDisplay);
  glrec::reset();
  EXPECT_EQ(glrec::callbacks().display, nullptr);
}

}  // namespace
