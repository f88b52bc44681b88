#include "tree/batch_sink.h"

#include <cmath>

#include "tree/leaf.h"
#include "tree/segment_shape.h"

namespace {
// The steps from the walk's frame to the cylinder's, multiplied on in GL's
// order; made once, as they never change.
const Mat4 kSegmentDrop = translation(0, -kFullSegment, 0);
const Mat4 kSegmentStand = rotation(kSegmentTurn, 1, 0, 0);
}  // namespace

void BatchSink::segment(double height, const char* /*failure*/) {
  if (bark_ == nullptr) return;
  bark_->push_back({stack_.top() * kSegmentDrop * kSegmentStand, static_cast<float>(height)});
}

void BatchSink::leaf(Leaf& leaf, float g) {
  bool ribs = true;
  if (view_ != nullptr && plainBelow_ > 0.0f) {
    // The leaf is 0.4 long in the stem's frame (Leaf::moveInto), scaled by
    // its growth until it is done; the frame's scale is uniform.
    const Mat4& stem = stack_.top();
    const float grown = leaf.isDone() || static_cast<double>(g) >= 0.2 ? 1.0f : 5 * g;
    const float scale = std::sqrt(stem.m[4] * stem.m[4] + stem.m[5] * stem.m[5] + stem.m[6] * stem.m[6]);
    float distance = 0;
    for (int k = 0; k < 3; ++k) distance += (stem.m[12 + k] - view_->eye[k]) * (stem.m[12 + k] - view_->eye[k]);
    distance = std::sqrt(distance);
    ribs = 0.4f * grown * scale * view_->pixelsAtUnitDistance >= plainBelow_ * distance;
  }
  leaf.moveInto(g, stack_.top(), *leaves_, swingSteps_, ribs);
}
