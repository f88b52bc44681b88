// The triangles of one tree, gathered for one indexed draw: vertices in the
// tree's own frame (the model-view at Tree::draw), each with its colour.
#pragma once

#include <cstdint>
#include <vector>

#include "tree/matrix_stack.h"

struct BatchVertex {
  float x, y, z;
  float r, g, b, a;
};

struct Batch {
  std::vector<BatchVertex> vertices;
  std::vector<std::uint32_t> indices;  // three per triangle

  void clear() {
    vertices.clear();
    indices.clear();
  }
  bool empty() const { return indices.empty(); }
  std::size_t triangles() const { return indices.size() / 3; }

  // Appends a vertex, placed by `at`, and returns its index.
  std::uint32_t add(const Mat4& at, float x, float y, float z, float r, float g, float b,
                    float a = 1.0f);
  // The triangles GL makes of a polygon or fan: first, i, i + 1.
  void addFan(std::uint32_t first, std::uint32_t count);
};

// A segment's cylinder in the frame `at` (its axis on the frame's z, from 0
// to height): the side of gluCylinder with the segment's slices
// (segment_shape.h) and one stack, the vertices GLU computes, in the bark
// colour.
void addSegment(Batch& batch, const Mat4& at, float height);

// Where a walk put one segment: the frame and height addSegment takes.
struct BarkSegment {
  Mat4 at;
  float height;
};

// Where the bark is seen from: the eye in the batch's frame, and how many
// pixels of the picture a length of one seen across at unit distance covers.
struct BarkView {
  float eye[3];
  float pixelsAtUnitDistance;
};

// What shows of a segment from the view: a tube in one flat colour without
// lighting shows only its outline, so seen from the side it is drawn as the
// strip between its two outline edges, bent along the edge nearest the eye
// (four triangles on the tube's own rim vertices), with the halves of its
// rings that reach past the strip's ends where they cover a part of a
// pixel worth drawing. Seen nearly end on, where its rings and the tube's
// hole show, or so near that its faces' depth shows where leaves meet it
// (segment_shape.h), it is the whole tube (addSegment).
void addSegmentOutline(Batch& batch, const Mat4& at, float height, const BarkView& view);
// The bark of a walk's segments: outlines as seen from the view, or the
// whole tubes when it is null.
void addBark(Batch& batch, const std::vector<BarkSegment>& segments, const BarkView* view);
