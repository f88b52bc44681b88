// The rim of the hill's fans (frame.cpp, batched_landscape.cpp): a
// single-precision parameter a from 0 while 180 > a, in steps of 0.1 added
// in double, each point (30 sin a, 10 cos a - 9) in the plane z. The
// parameter is in radians, so the whole rim winds 28 times round the
// ellipse; a caller that wants one winding stops at the first point past a
// full turn, which closes the gap to the start.
#pragma once

#include <GL/gl.h>

#include <cmath>

#include "app/hill_cut.h"

constexpr float kFullTurn = static_cast<float>(2 * M_PI);
// The fans' centre, with the overlay's texture coordinate there.
constexpr FanPoint kHillCentre{0.0f, -9.0f, 1.0f, 0.0f};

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

// The windings after the first reach past it only in slivers along the rim,
// between their chords and the first's: a chord of a step of 0.1 comes no
// nearer the centre than cos 0.05 of the way out, so the first winding
// covers the ellipse shrunk to 0.99875. Each later fan triangle (centre,
// p, q) is therefore given as the quad between its chord and the points
// 0.998 of the way out along its two edges from the centre, as two
// triangles; the rest of it lies under the first winding. The inner points
// lie on the fan triangle's own edges, with the texture coordinates GL
// interpolates there (the centre's (1, 0), as the overlay's carries over),
// so with the first winding the quads cover what all the windings cover,
// each pixel as the whole fans give it, from a sliver of their pixels.
template <typename PerTriangle>
void forEachLaterWindingQuad(PerTriangle triangle) {
  constexpr float kInward = 0.998f;
  const FanPoint centre = kHillCentre;
  const auto inward = [&](const FanPoint& p) {
    return FanPoint{centre.x + kInward * (p.x - centre.x), centre.y + kInward * (p.y - centre.y),
                    centre.s + kInward * (p.s - centre.s), centre.t + kInward * (p.t - centre.t)};
  };
  bool later = false;
  FanPoint last{};
  forEachRimPoint(false, [&](float a, float x, float y) {
    const FanPoint p{x, y, std::sin(a), std::cos(a)};
    if (later) {
      const FanPoint lastIn = inward(last), pIn = inward(p);
      triangle(last, p, pIn);
      triangle(last, pIn, lastIn);
    }
    // The first winding's fan ends with its first point past a full turn.
    if (a >= kFullTurn) later = true;
    last = p;
  });
}
