// The rim of the hill's fans (frame.cpp, batched_landscape.cpp): a
// single-precision parameter a from 0 while 180 > a, in steps of 0.1 added
// in double, each point (30 sin a, 10 cos a - 9) in the plane z. The
// parameter is in radians, so the whole rim winds 28 times round the
// ellipse; a caller that wants one winding stops at the first point past a
// full turn, which closes the gap to the start.
#pragma once

#include <GL/gl.h>

#include <cmath>

constexpr float kFullTurn = static_cast<float>(2 * M_PI);

// Calls point(a, x, y) for each point in order; oneTurn stops after the
// first winding.
template <typename PerPoint>
void forEachRimPoint(bool oneTurn, PerPoint point) {
  for (float a = 0.0f; 180.0f > a; a = static_cast<float>(a + 0.1)) {
    point(a, static_cast<float>(30.0 * std::sin(a)), static_cast<float>(10.0 * std::cos(a) - 9.0));
    if (oneTurn && a >= kFullTurn) break;
  }
}

// The points as vertices in the plane z; beforeVertex(a) runs before each.
template <typename PerPoint>
void hillRim(float z, bool oneTurn, PerPoint beforeVertex) {
  forEachRimPoint(oneTurn, [&](float a, float x, float y) {
    beforeVertex(a);
    glVertex3f(x, y, z);
  });
}
