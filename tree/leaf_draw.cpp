/*
 * Draws a leaf in immediate mode, the growth scale and swing outside, the fixed yaw and size
 * inside, then advances the swing for the next draw.
 */
#include <GL/gl.h>

#include "tree/leaf.h"
#include "tree/leaf_shape.h"

void Leaf::move(float g, int swingSteps) {
  // At g = 0.2 the scale 5 * g reaches 1, so dropping it causes no jump; done stays set if g falls
  // again.
  if (static_cast<double>(g) >= 0.2) done = true;

  glPushMatrix();
  if (!done) glScalef(5 * g, 5 * g, 5 * g);
  glRotatef(swingAngle, 0, 1, 0);
  draw();
  glPopMatrix();

  advanceSwing(swingSteps);
}

void Leaf::draw() {
  glPushMatrix();
  glRotatef(yaw, 0, 1, 0);
  glPushMatrix();
  glScalef(0.4f, 0.4f, 0.4f);

  glBegin(GL_POLYGON);
  for (const BladeVertex& v : kBlade) {
    glColor3f(v.r, v.g, v.b);
    glVertex3f(v.p.x, v.p.y, v.p.z);
  }
  glEnd();

  glBegin(GL_POLYGON);
  for (int i = 0; i < 8; ++i) {
    if (i == 0 || i == 4) glColor3f(kRibEdge[0], kRibEdge[1], kRibEdge[2]);
    if (i == 2) glColor3f(kRibMiddle[0], kRibMiddle[1], kRibMiddle[2]);
    glVertex3d(kRibFront[i].x, kRibFront[i].y, kRibFront[i].z);
  }
  glEnd();

  glBegin(GL_POLYGON);
  for (const RibPoint& v : kRibBack) glVertex3d(v.x, v.y, v.z);
  glEnd();

  glPopMatrix();
  glPopMatrix();
}
