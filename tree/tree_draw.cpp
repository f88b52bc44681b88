#include <cstdio>
#include <vector>

#include "core/failure.h"
#include "tree/batch_sink.h"
#include "tree/depth_vals.h"
#include "tree/draw_mode.h"
#include "tree/immediate_sink.h"
#include "tree/segment_shape.h"
#include "tree/tree.h"

namespace {

const float kLeftTurns[] = {0, 75, 175, 230};
const float kRightTurns[] = {0, 120, 240};
const float kStrangeTurns[] = {0, 72, 144, 216, 288};

template <typename Sink>
void shrink(Sink& sink) { sink.scale(tree_shrink); }
template <typename Sink>
void shift(Sink& sink, float x, float y) { sink.translate(x, y, 0); }
template <typename Sink>
void leanLeft(Sink& sink) { sink.rotate(static_cast<float>(tree_ang), 0, 0, 1); }
template <typename Sink>
void leanRight(Sink& sink) { sink.rotate(-static_cast<float>(tree_ang), 0, 0, 1); }

// Steps the caller's matrix to the top of the segment, then has the sink
// draw the segment of the given height below it.
template <typename Sink>
void cylinder(Sink& sink, double height, const char* failure) {
  sink.translate(0, kSegmentStep, 0);
  sink.segment(height, failure);
}

}  // namespace

void Tree::draw(int depth, int swingSteps) {
  if (drawMode() == DrawMode::batched) {
    drawBatched(depth, swingSteps);
    return;
  }
  this->depth = depth;
  ImmediateSink sink(swingSteps);
  drawCopies(sink);
}

// The walk runs every time, for the leaves swing with every draw; the
// segments of a done tree are gathered only when its depth changes, and its
// bark made from them only then and when the eye has moved.
void Tree::drawBatched(int depth, int swingSteps) {
  BarkView view;
  const bool seen = (barkOutlines() || plainLeafPixels() > 0.0f) && barkViewNow(view);
  const bool outlines = seen && barkOutlines();
  const int finished = finishedDepth();
  const bool segmentsKept =
      done && keptBark.depth >= 0 && keptBark.depth == (depth < finished ? depth : finished);
  const bool barkKept = segmentsKept && keptBark.outlines == outlines &&
                        (!outlines || (keptBark.view.eye[0] == view.eye[0] &&
                                       keptBark.view.eye[1] == view.eye[1] &&
                                       keptBark.view.eye[2] == view.eye[2] &&
                                       keptBark.view.pixelsAtUnitDistance == view.pixelsAtUnitDistance));
  if (!segmentsKept) barkSegments.clear();
  leafTriangles.clear();
  // One for all trees, so its stack keeps the room it has grown to.
  static BatchSink sink;
  sink.begin(segmentsKept ? nullptr : &barkSegments, leafTriangles, swingSteps,
             seen ? &view : nullptr, plainLeafPixels());

  this->depth = depth;
  drawCopies(sink);

  if (!barkKept) {
    bark.clear();
    addBark(bark, barkSegments, outlines ? &view : nullptr);
    keptBark.depth = -1;
    if (done) {
      keptBark.depth = this->depth;
      keptBark.outlines = outlines;
      if (outlines) keptBark.view = view;
      keptBark.inBuffers = keepInBuffers(keptBark, bark);
      // The buffers hold it now: give back the memory too.
      if (keptBark.inBuffers) bark = Batch();
    }
  }
  if (keptBark.depth >= 0 && keptBark.inBuffers) {
    drawKept(keptBark);
  } else {
    drawBatch(bark);
  }
  drawBatch(leafTriangles);
}

template <typename Sink>
void Tree::drawCopies(Sink& sink) {
  sink.push();
  sink.scale(0.7f);
  sink.translate(0, -0.7f, 0);

  const float* turns = nullptr;
  int copies = 0;
  switch (type) {
    case 0: turns = kLeftTurns; copies = 4; break;
    case 1: turns = kRightTurns; copies = 3; break;
    case 2: turns = kStrangeTurns; copies = 5; break;
    default:
      std::fprintf(stderr, "We really should not be here.\n");
      endOnFailure(1);
  }

  for (int c = 0; c < copies; ++c) {
    currLeaf = 0;
    sink.push();
    sink.rotate(turns[c], 0, 1, 0);
    // The first copy may clamp depth; the later ones start from the clamped value.
    switch (type) {
      case 0: theleftX(sink, this->depth, this->depth + 1, this->depth + 2); break;
      case 1: therightX(sink, this->depth, this->depth + 1, this->depth + 2); break;
      default: thestrangeX(sink); break;
    }
    sink.pop();
  }

  sink.pop();
}

bool Tree::clampDepth(int maxDepth) {
  if (depth <= maxDepth) return false;
  done = true;
  depth = maxDepth;
  return true;
}

// The trunk-side levels take their leaves from fixed places in the list:
// row i of the table holds for the level leafOffset + i below the top.
template <typename Sink>
void Tree::firstSegment(Sink& sink, int p, int leafOffset, int leafRows) {
  if (p == 1 && !done) {
    animateCyl(sink, 0, 0);
  } else if (p >= 1) {
    for (int i = 0; i < leafRows; ++i) {
      if (depth > leafOffset + 1 + i && p == depth - leafOffset - i) {
        currLeaf = i;
        break;
      }
    }
    drawCyl(sink, p);
  }
}

template <typename Sink>
void Tree::therightX(Sink& sink, int p, int q, int r) {
  if (clampDepth(kRightMaxDepth)) {
    p = kRightMaxDepth;
    q = kRightMaxDepth + 1;
    r = kRightMaxDepth + 2;
  }
  if (p <= 0) return;

  firstSegment(sink, p, 1, 4);

  sink.push();
  shrink(sink);
  shift(sink, 0.05f, 0.05f);
  leanRight(sink);
  sink.push();
  therightX(sink, p - 1, q - 1, r - 1);
  sink.pop();

  // On top of the first child's frame, so this one stands upright.
  shift(sink, -0.05f, 0.05f);
  leanLeft(sink);
  therightX(sink, p - 1, q - 1, r - 1);
  sink.pop();
}

template <typename Sink>
void Tree::theleftX(Sink& sink, int p, int q, int r) {
  if (clampDepth(kLeftMaxDepth)) {
    p = kLeftMaxDepth;
    q = kLeftMaxDepth + 1;
    r = kLeftMaxDepth + 2;
  }
  if (p <= 0) return;

  firstSegment(sink, p, 2, 7);

  sink.push();
  shrink(sink);
  shift(sink, -0.05f, 0.05f);
  leanLeft(sink);
  if (q == 3 && !done) {
    animateCyl(sink, 2, 1);
  } else if (q > 2) {
    drawCyl(sink, p);
  }

  sink.push();
  shift(sink, -0.05f, 0.05f);
  leanLeft(sink);
  if (r == 5 && !done) {
    animateCyl(sink, 4, 2);
  } else if (r > 4) {
    drawCyl(sink, p);
  }
  theleftX(sink, p - 3, q - 3, r - 3);

  sink.pop();
  shift(sink, 0.05f, 0.05f);
  leanRight(sink);
  theleftX(sink, p - 2, q - 2, r - 2);
  sink.pop();
}

// The same walk as a recursion on (p, q, r), with the pending second
// branches kept on a stack of their own.
template <typename Sink>
void Tree::thestrangeX(Sink& sink) {
  clampDepth(kStrangeMaxDepth);

  std::vector<depthVals> pending;
  int p = depth;
  int q = depth + 1;
  int r = depth + 2;
  currLeaf = 0;

  while (p >= 1 || !pending.empty()) {
    firstSegment(sink, p, 2, 7);

    if (p < 2) {
      if (pending.empty()) break;
      const depthVals top = pending.back();
      pending.pop_back();
      p = top.getDepth() - 3;
      q = top.getDepth1() - 3;
      r = top.getDepth2() - 3;
      sink.pop();
      shift(sink, 0.03f, 0.06f);
      leanRight(sink);
    } else {
      shrink(sink);
      shift(sink, -0.03f, 0.05f);
      leanLeft(sink);
      if (q == 3) {
        animateCyl(sink, 2, 1);
      } else if (q > 2) {
        drawCyl(sink, p);
      }

      sink.push();
      shrink(sink);
      shift(sink, -0.05f, 0.05f);
      leanLeft(sink);
      if (r == 5) {
        animateCyl(sink, 4, 2);
      } else if (r > 4) {
        drawCyl(sink, p);
      }

      pending.push_back(depthVals(p, q, r));
      p -= 3;
      q -= 3;
      r -= 3;
    }
  }
}

template <typename Sink>
void Tree::drawCyl(Sink& sink, int p) {
  cylinder(sink, kFullSegment,
           "Something went wrong when creating a gluNewQuadric in Tree::drawCyl( )");
  if (p <= depth - 1 && depth > 2) drawLeaf(sink);
}

template <typename Sink>
void Tree::animateCyl(Sink& sink, int /*n*/, int /*k*/) {
  cylinder(sink, static_cast<double>(currGrowth.load(std::memory_order_relaxed)),
           "Something went wrong when creating a gluNewQuadric in animateCyl( )");
}

template <typename Sink>
void Tree::drawLeaf(Sink& sink) {
  if (static_cast<unsigned>(currLeaf) < leaves.size()) {
    sink.push();
    sink.rotate(40, 1, 0, 0);
    sink.leaf(*leaves[currLeaf], currGrowth.load(std::memory_order_relaxed));
    ++currLeaf;
    sink.pop();
  } else {
    std::fprintf(stderr, "from Tree::drawLeaf( ): Restarting the list of leaves.\n");
    currLeaf = 0;
  }
}

// The segment operations are also called one at a time, from outside the
// walk, to draw single segments and leaves in the literal drawing.
template void Tree::drawCyl(ImmediateSink&, int);
template void Tree::animateCyl(ImmediateSink&, int, int);
template void Tree::drawLeaf(ImmediateSink&);
