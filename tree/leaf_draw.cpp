#include <GL/gl.h>

#include "tree/leaf.h"

void Leaf::move(float g) {
  if (static_cast<double>(g) >= 0.2) done = true;

  glPushMatrix();
  if (!done) glScalef(5 * g, 5 * g, 5 * g);
  glRotatef(swingAngle, 0, 1, 0);
  draw();
  glPopMatrix();

  advanceSwing();
}

namespace {

struct LeafPoint {
  float x, y, z;
};

struct BladeVertex {
  LeafPoint p;
  float r, g, b;
};

// Unit-length blade along +y; each vertex carries its own colour.
const BladeVertex kBlade[8] = {
    {{0.0f, 0.0f, -0.15f}, 0.99f, 0.89f, 0.88f},
    {{0.25f, 0.175f, -0.1f}, 0.99f, 0.96f, 0.86f},
    {{0.325f, 0.45f, 0.0f}, 0.54f, 0.27f, 0.07f},
    {{0.25f, 0.7f, -0.1f}, 0.99f, 0.96f, 0.86f},
    {{0.0f, 1.0f, -0.15f}, 0.99f, 0.89f, 0.88f},
    {{-0.25f, 0.7f, -0.1f}, 0.87f, 0.72f, 0.53f},
    {{-0.325f, 0.45f, 0.0f}, 0.54f, 0.27f, 0.07f},
    {{-0.25f, 0.175f, -0.1f}, 0.87f, 0.72f, 0.53f},
};

struct RibPoint {
  double x, y, z;
};

// The midrib as two narrow outlines, one just behind the other.
const RibPoint kRibFront[8] = {
    {0, 0, -0.15},       {0.025, 0.175, -0.1}, {0.0325, 0.45, 0},   {0.025, 0.7, -0.1},
    {0, 1, -0.15},       {-0.025, 0.7, -0.1},  {-0.0325, 0.45, 0},  {-0.025, 0.175, -0.1},
};

const RibPoint kRibBack[8] = {
    {0, 0, -0.17},       {0.025, 0.175, -0.12}, {0.0325, 0.45, 0.02}, {0.025, 0.7, -0.12},
    {0, 1, -0.17},       {-0.025, 0.7, -0.12},  {-0.0325, 0.45, 0.02}, {-0.025, 0.175, -0.12},
};

}  // namespace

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

  // The front rib darkens towards its middle; the back one keeps the
  // colour the front one ends with.
  glBegin(GL_POLYGON);
  for (int i = 0; i < 8; ++i) {
    if (i == 0 || i == 4) glColor3f(0.54f, 0.27f, 0.07f);
    if (i == 2) glColor3f(0.36f, 0.2f, 0.09f);
    glVertex3d(kRibFront[i].x, kRibFront[i].y, kRibFront[i].z);
  }
  glEnd();

  glBegin(GL_POLYGON);
  for (const RibPoint& v : kRibBack) glVertex3d(v.x, v.y, v.z);
  glEnd();

  glPopMatrix();
  glPopMatrix();
}
