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
