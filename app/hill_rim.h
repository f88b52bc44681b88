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

// beforeVertex(a) runs before each point's vertex; oneTurn stops after the
// first winding.
template <typename PerPoint>
void hillRim(float z, bool oneTurn, PerPoint beforeVertex) {
  for (float a = 0.0f; 180.0f > a; a = static_cast<float>(a + 0.1)) {
    const float x = static_cast<float>(30.0 * std::sin(a));
    const float y = static_cast<float>(10.0 * std::cos(a) - 9.0);
    beforeVertex(a);
    glVertex3f(x, y, z);
    if (oneTurn && a >= kFullTurn) break;
  }
}
