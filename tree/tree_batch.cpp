#include "tree/tree_batch.h"

#include <cmath>

#include "tree/segment_shape.h"

namespace {

// GLU's table of the slice directions: the angle stored as float, its sine
// and cosine taken in double and stored as float.
struct SliceTable {
  float sin[kSegmentSlices + 1];
  float cos[kSegmentSlices + 1];
  SliceTable() {
    for (int i = 0; i < kSegmentSlices; ++i) {
      const float angle = static_cast<float>(2 * M_PI * i / kSegmentSlices);
      sin[i] = static_cast<float>(std::sin(angle));
      cos[i] = static_cast<float>(std::cos(angle));
    }
    sin[kSegmentSlices] = sin[0];
    cos[kSegmentSlices] = cos[0];
  }
};
const SliceTable kSliceTable;
}  // namespace

std::uint32_t Batch::add(const Mat4& at, float x, float y, float z, float r, float g, float b,
                         float a) {
  BatchVertex v{0, 0, 0, r, g, b, a};
  float p[3];
  at.apply(x, y, z, p);
  v.x = p[0];
  v.y = p[1];
  v.z = p[2];
  vertices.push_back(v);
  return static_cast<std::uint32_t>(vertices.size() - 1);
}

void Batch::addFan(std::uint32_t first, std::uint32_t count) {
  for (std::uint32_t i = 1; i + 1 < count; ++i) {
    indices.push_back(first);
    indices.push_back(first + i);
    indices.push_back(first + i + 1);
  }
}

// The quad strip of the one stack, low and high rim in turn.
void addSegment(Batch& batch, const Mat4& at, float height) {
  const std::uint32_t first = static_cast<std::uint32_t>(batch.vertices.size());
  for (int i = 0; i <= kSegmentSlices; ++i) {
    const float x = kSegmentRadius * kSliceTable.sin[i];
    const float y = kSegmentRadius * kSliceTable.cos[i];
    const float* c = kBarkColour;
    batch.add(at, x, y, 0.0f, c[0], c[1], c[2], c[3]);
    batch.add(at, x, y, height, c[0], c[1], c[2], c[3]);
  }
  for (std::uint32_t i = 0; i < kSegmentSlices; ++i) {
    const std::uint32_t low = first + 2 * i, high = low + 1;
    batch.indices.insert(batch.indices.end(), {low, high, high + 2, low, high + 2, low + 2});
  }
}

namespace {

double dot(const double a[3], const double b[3]) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

}  // namespace

void addSegmentOutline(Batch& batch, const Mat4& at, float height, const BarkView& view) {
  float base[3], top[3];
  at.apply(0, 0, 0, base);
  at.apply(0, 0, height, top);
  double axis[3], toEye[3];
  for (int k = 0; k < 3; ++k) {
    axis[k] = static_cast<double>(top[k]) - base[k];
    toEye[k] = view.eye[k] - 0.5 * (static_cast<double>(base[k]) + top[k]);
  }
  const double axisLength = std::sqrt(dot(axis, axis));
  const double eyeDistance = std::sqrt(dot(toEye, toEye));
  // Across the axis as the eye sees it; its length is the axis's length
  // times the distance to the eye times the sine of the angle between them.
  const double across[3] = {axis[1] * toEye[2] - axis[2] * toEye[1], axis[2] * toEye[0] - axis[0] * toEye[2],
                            axis[0] * toEye[1] - axis[1] * toEye[0]};
  // The rim's vertices about the base, as the tube has them.
  double rim[kSegmentSlices][3];
  for (int i = 0; i < kSegmentSlices; ++i) {
    float p[3];
    at.apply(kSegmentRadius * kSliceTable.sin[i], kSegmentRadius * kSliceTable.cos[i], 0, p);
    for (int k = 0; k < 3; ++k) rim[i][k] = static_cast<double>(p[k]) - base[k];
  }
  const double radius = std::sqrt(dot(rim[0], rim[0]));
  // Seen within this angle of its axis a tube's rings show beside its
  // sides; seen this wide, its faces' depth shows where leaves meet it.
  if (!(std::sqrt(dot(across, across)) > kOutlineLeastSine * axisLength * eyeDistance) ||
      radius * view.pixelsAtUnitDistance > kOutlineMostPixels * eyeDistance) {
    addSegment(batch, at, height);
    return;
  }
  // The outline edges are the rim vertices farthest to either side; the
  // edge nearest the eye between them keeps the strip's depth near the
  // tube's front, so that what touches the bark hides behind it as it does
  // behind the tube.
  int least = 0, most = 0, nearest = 0;
  for (int i = 1; i < kSegmentSlices; ++i) {
    if (dot(rim[i], across) < dot(rim[least], across)) least = i;
    if (dot(rim[i], across) > dot(rim[most], across)) most = i;
    if (dot(rim[i], toEye) > dot(rim[nearest], toEye)) nearest = i;
  }
  const float* c = kBarkColour;
  std::uint32_t first = static_cast<std::uint32_t>(batch.vertices.size());
  auto addEdge = [&](int i) {
    const float x = kSegmentRadius * kSliceTable.sin[i];
    const float y = kSegmentRadius * kSliceTable.cos[i];
    batch.add(at, x, y, 0.0f, c[0], c[1], c[2], c[3]);
    batch.add(at, x, y, height, c[0], c[1], c[2], c[3]);
  };
  // Seen aslant, each ring shows as a flat octagon whose outer half reaches
  // past the strip's end by the radius times the cosine of the angle: where
  // that comes to a sizeable part of a pixel, the rings' halves are drawn
  // too, so that a joint keeps its corner and a tip its round end.
  const double cosine = std::fabs(dot(axis, toEye)) / (axisLength * eyeDistance);
  const bool rings = radius * cosine * view.pixelsAtUnitDistance > kRingLeastPixels * eyeDistance;
  if (!rings) {
    for (int i : {least, nearest, most}) addEdge(i);
    // Two quads, low and high rim in turn as in the tube.
    for (std::uint32_t low = first; low < first + 4; low += 2) {
      const std::uint32_t high = low + 1;
      batch.indices.insert(batch.indices.end(), {low, high, high + 2, low, high + 2, low + 2});
    }
    return;
  }
  // Every rim vertex, low and high in turn, for the strip and the rings.
  for (int i = 0; i < kSegmentSlices; ++i) addEdge(i);
  auto low = [first](int i) { return first + 2 * static_cast<std::uint32_t>(i); };
  auto high = [first](int i) { return first + 2 * static_cast<std::uint32_t>(i) + 1; };
  for (auto [a, b] : {std::pair<int, int>{least, nearest}, std::pair<int, int>{nearest, most}})
    batch.indices.insert(batch.indices.end(), {low(a), high(a), high(b), low(a), high(b), low(b)});
  // Of the two arcs of the rim between the outline's edges, the one on the
  // far side of the base as the eye sees the axis shows at the base, the
  // other at the top. Where the arc away from the eye shows, the strip's
  // bend lies inside the ring: the triangle between them is drawn too.
  double seenAxis[3];
  const double along = dot(axis, toEye) / dot(toEye, toEye);
  for (int k = 0; k < 3; ++k) seenAxis[k] = axis[k] - along * toEye[k];
  for (const auto& [from, to] : {std::pair<int, int>{least, most}, std::pair<int, int>{most, least}}) {
    const int steps = (to - from + kSegmentSlices) % kSegmentSlices;
    if (steps < 2) continue;
    double reach = 0;
    for (int s = 1; s < steps; ++s) reach += dot(rim[(from + s) % kSegmentSlices], seenAxis);
    const bool atBase = reach < 0;
    const bool throughNearest = (nearest - from + kSegmentSlices) % kSegmentSlices <= steps;
    if (!throughNearest) {
      if (atBase) {
        batch.indices.insert(batch.indices.end(), {low(least), low(nearest), low(most)});
      } else {
        batch.indices.insert(batch.indices.end(), {high(least), high(nearest), high(most)});
      }
    }
    for (int s = 1; s < steps; ++s) {
      const int j = (from + s) % kSegmentSlices, k = (from + s + 1) % kSegmentSlices;
      if (atBase) {
        batch.indices.insert(batch.indices.end(), {low(from), low(j), low(k)});
      } else {
        batch.indices.insert(batch.indices.end(), {high(from), high(j), high(k)});
      }
    }
  }
}

void addBark(Batch& batch, const std::vector<BarkSegment>& segments, const BarkView* view) {
  for (const BarkSegment& s : segments) {
    if (view == nullptr) {
      addSegment(batch, s.at, s.height);
    } else {
      addSegmentOutline(batch, s.at, s.height, *view);
    }
  }
}
