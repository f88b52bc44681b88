// The hill's fan cut down to what the ground cannot hide. From an eye over
// the ground (batched_landscape.h) the ground hides every point of the
// hill's plane below it down to some depth whose x lies within the square;
// what is left is the hill above the ground, below that depth, and the
// strips beyond the square's sides in between. Each triangle of the fan is cut to those three convex
// regions apart, its texture coordinates carried along as GL interpolates
// them over the triangle, so every pixel left gets what the whole fan gives.
#pragma once

#include <vector>

struct FanPoint {
  float x, y, s, t;
};

// Appends the triangles (three points each) of the triangle a, b, c that lie
// above y = 0, below y = hiddenDownTo or beyond |x| = halfWidth. A cut edge's point depends only on
// the edge, not on the side it is reached from, so neighbouring triangles
// share their cut points exactly and no pixel is covered twice.
void cutHiddenBelow(const FanPoint& a, const FanPoint& b, const FanPoint& c, float halfWidth,
                    float hiddenDownTo, std::vector<FanPoint>& out);
