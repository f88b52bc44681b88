#include "tree/batch_sink.h"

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
  leaf.moveInto(g, stack_.top(), *leaves_, swingSteps_);
}
