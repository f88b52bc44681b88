/*
 * Passes each step of the walk to GL at once, so every segment and leaf is placed by the matrix
 * current at that moment.
 */
#include "tree/immediate_sink.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <cstdio>

#include "core/failure.h"
#include "tree/leaf.h"
#include "tree/segment_shape.h"

void ImmediateSink::push() { glPushMatrix(); }
void ImmediateSink::pop() { glPopMatrix(); }
void ImmediateSink::translate(float x, float y, float z) { glTranslatef(x, y, z); }
void ImmediateSink::scale(float s) { glScalef(s, s, s); }
void ImmediateSink::rotate(float angle, float x, float y, float z) { glRotatef(angle, x, y, z); }

void ImmediateSink::segment(double height, const char* failure) {
  glPushMatrix();
  glColor4f(kBarkColour[0], kBarkColour[1], kBarkColour[2], kBarkColour[3]);
  // GL applies the last transform to the vertices first: the cylinder is turned onto +y, then
  // lowered. A height of 0.5 thus spans y from -0.5 to 0.
  glTranslatef(0, -kFullSegment, 0);
  glRotatef(kSegmentTurn, 1, 0, 0);
  GLUquadric* quadric = gluNewQuadric();
  if (quadric == nullptr) {
    std::fprintf(stderr, "%s\n", failure);
    endOnFailure(1);
  }
  gluQuadricDrawStyle(quadric, GLU_FILL);
  gluCylinder(quadric, kSegmentRadius, kSegmentRadius, height, kSegmentSlices, kSegmentStacks);
  gluDeleteQuadric(quadric);
  glPopMatrix();
}

void ImmediateSink::leaf(Leaf& leaf, float g) { leaf.move(g, swingSteps_); }
