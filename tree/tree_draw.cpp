#include <GL/gl.h>
#include <GL/glu.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "core/failure.h"
#include "tree/depth_vals.h"
#include "tree/draw_mode.h"
#include "tree/matrix_stack.h"
#include "tree/segment_shape.h"
#include "tree/tree.h"

namespace {

const float kLeftTurns[] = {0, 75, 175, 230};
const float kRightTurns[] = {0, 120, 240};
const float kStrangeTurns[] = {0, 72, 144, 216, 288};

// Where the walk's matrix steps and segments go while a batched draw runs:
// a matrix stack of its own and the tree's batches. Without it they go to
// GL at once, as the literal drawing has them. Window thread only.
struct BatchSink {
  MatrixStack stack;
  Batch* bark = nullptr;  // null while the tree's bark is kept
  Batch* leaves = nullptr;
};
BatchSink* sink = nullptr;

void pushMatrix() {
  if (sink != nullptr) sink->stack.push(); else glPushMatrix();
}
void popMatrix() {
  if (sink != nullptr) sink->stack.pop(); else glPopMatrix();
}
void translate(float x, float y, float z) {
  if (sink != nullptr) sink->stack.translate(x, y, z); else glTranslatef(x, y, z);
}
void scale(float s) {
  if (sink != nullptr) sink->stack.scale(s, s, s); else glScalef(s, s, s);
}
void rotate(float angle, float x, float y, float z) {
  if (sink != nullptr) sink->stack.rotate(angle, x, y, z); else glRotatef(angle, x, y, z);
}

void shrink() { scale(tree_shrink); }
void shift(float x, float y) { translate(x, y, 0); }
void leanLeft() { rotate(static_cast<float>(tree_ang), 0, 0, 1); }
void leanRight() { rotate(-static_cast<float>(tree_ang), 0, 0, 1); }

// Steps the caller's matrix to the top of the segment, then draws a brown
// cylinder of the given height standing on +y, starting 0.1 below the old
// origin.
void cylinder(double height, const char* failure) {
  translate(0, kSegmentStep, 0);
  if (sink != nullptr) {
    if (sink->bark == nullptr) return;
    const Mat4 at = sink->stack.top() * translation(0, -kFullSegment, 0) * rotation(kSegmentTurn, 1, 0, 0);
    addSegment(*sink->bark, at, static_cast<float>(height));
    return;
  }
  glPushMatrix();
  glColor4f(kBarkColour[0], kBarkColour[1], kBarkColour[2], kBarkColour[3]);
  glTranslatef(0, -kFullSegment, 0);
  glRotatef(kSegmentTurn, 1, 0, 0);
  GLUquadric* quadric = gluNewQuadric();
  if (quadric == nullptr) {
    std::fprintf(stderr, "%s\n", failure);
    endOnFailure(1);
  }
  gluQuadricDrawStyle(quadric, GLU_FILL);
  gluCylinder(quadric, kSegmentRadius, kSegmentRadius, height, kSegmentSlices, kSegmentStacks);
  gluDeleteQuadric(quadric);
  glPopMatrix();
}

}  // namespace

void Tree::draw(int depth) {
  if (drawMode() == DrawMode::batched) {
    drawBatched(depth);
    return;
  }
  this->depth = depth;
  drawCopies();
}

// The walk runs every time, for the leaves swing with every draw; the bark
// of a done tree is built only when its depth changes.
void Tree::drawBatched(int depth) {
  const int finished = finishedDepth();
  const bool barkKept =
      done && keptBark.depth >= 0 && keptBark.depth == (depth < finished ? depth : finished);
  if (!barkKept) bark.clear();
  leafTriangles.clear();
  // One for all trees, so its stack keeps the room it has grown to.
  static BatchSink batch;
  batch.stack.reset();
  batch.bark = barkKept ? nullptr : &bark;
  batch.leaves = &leafTriangles;

  this->depth = depth;
  sink = &batch;
  drawCopies();
  sink = nullptr;

  if (!barkKept) {
    keptBark.depth = -1;
    if (done) {
      keptBark.depth = this->depth;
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

void Tree::drawCopies() {
  pushMatrix();
  scale(0.7f);
  translate(0, -0.7f, 0);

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
    pushMatrix();
    rotate(turns[c], 0, 1, 0);
    // The first copy may clamp depth; the later ones start from the clamped value.
    switch (type) {
      case 0: theleftX(this->depth, this->depth + 1, this->depth + 2); break;
      case 1: therightX(this->depth, this->depth + 1, this->depth + 2); break;
      default: thestrangeX(); break;
    }
    popMatrix();
  }

  popMatrix();
}

bool Tree::clampDepth(int maxDepth) {
  if (depth <= maxDepth) return false;
  done = true;
  depth = maxDepth;
  return true;
}

// The trunk-side levels take their leaves from fixed places in the list:
// row i of the table holds for the level leafOffset + i below the top.
void Tree::firstSegment(int p, int leafOffset, int leafRows) {
  if (p == 1 && !done) {
    animateCyl(0, 0);
  } else if (p >= 1) {
    for (int i = 0; i < leafRows; ++i) {
      if (depth > leafOffset + 1 + i && p == depth - leafOffset - i) {
        currLeaf = i;
        break;
      }
    }
    drawCyl(p);
  }
}

void Tree::therightX(int p, int q, int r) {
  if (clampDepth(kRightMaxDepth)) {
    p = kRightMaxDepth;
    q = kRightMaxDepth + 1;
    r = kRightMaxDepth + 2;
  }
  if (p <= 0) return;

  firstSegment(p, 1, 4);

  pushMatrix();
  shrink();
  shift(0.05f, 0.05f);
  leanRight();
  pushMatrix();
  therightX(p - 1, q - 1, r - 1);
  popMatrix();

  // On top of the first child's frame, so this one stands upright.
  shift(-0.05f, 0.05f);
  leanLeft();
  therightX(p - 1, q - 1, r - 1);
  popMatrix();
}

void Tree::theleftX(int p, int q, int r) {
  if (clampDepth(kLeftMaxDepth)) {
    p = kLeftMaxDepth;
    q = kLeftMaxDepth + 1;
    r = kLeftMaxDepth + 2;
  }
  if (p <= 0) return;

  firstSegment(p, 2, 7);

  pushMatrix();
  shrink();
  shift(-0.05f, 0.05f);
  leanLeft();
  if (q == 3 && !done) {
    animateCyl(2, 1);
  } else if (q > 2) {
    drawCyl(p);
  }

  pushMatrix();
  shift(-0.05f, 0.05f);
  leanLeft();
  if (r == 5 && !done) {
    animateCyl(4, 2);
  } else if (r > 4) {
    drawCyl(p);
  }
  theleftX(p - 3, q - 3, r - 3);

  popMatrix();
  shift(0.05f, 0.05f);
  leanRight();
  theleftX(p - 2, q - 2, r - 2);
  popMatrix();
}

// The same walk as a recursion on (p, q, r), with the pending second
// branches kept on a stack of their own.
void Tree::thestrangeX() {
  clampDepth(kStrangeMaxDepth);

  std::vector<depthVals> pending;
  int p = depth;
  int q = depth + 1;
  int r = depth + 2;
  currLeaf = 0;

  while (p >= 1 || !pending.empty()) {
    firstSegment(p, 2, 7);

    if (p < 2) {
      if (pending.empty()) break;
      const depthVals top = pending.back();
      pending.pop_back();
      p = top.getDepth() - 3;
      q = top.getDepth1() - 3;
      r = top.getDepth2() - 3;
      popMatrix();
      shift(0.03f, 0.06f);
      leanRight();
    } else {
      shrink();
      shift(-0.03f, 0.05f);
      leanLeft();
      if (q == 3) {
        animateCyl(2, 1);
      } else if (q > 2) {
        drawCyl(p);
      }

      pushMatrix();
      shrink();
      shift(-0.05f, 0.05f);
      leanLeft();
      if (r == 5) {
        animateCyl(4, 2);
      } else if (r > 4) {
        drawCyl(p);
      }

      pending.push_back(depthVals(p, q, r));
      p -= 3;
      q -= 3;
      r -= 3;
    }
  }
}

void Tree::drawCyl(int p) {
  cylinder(kFullSegment, "Something went wrong when creating a gluNewQuadric in Tree::drawCyl( )");
  if (p <= depth - 1 && depth > 2) drawLeaf();
}

void Tree::animateCyl(int /*n*/, int /*k*/) {
  cylinder(static_cast<double>(currGrowth.load(std::memory_order_relaxed)),
           "Something went wrong when creating a gluNewQuadric in animateCyl( )");
}

void Tree::drawLeaf() {
  if (static_cast<unsigned>(currLeaf) < leaves.size()) {
    pushMatrix();
    rotate(40, 1, 0, 0);
    const float g = currGrowth.load(std::memory_order_relaxed);
    if (sink != nullptr) {
      leaves[currLeaf]->moveInto(g, sink->stack.top(), *sink->leaves);
    } else {
      leaves[currLeaf]->move(g);
    }
    ++currLeaf;
    popMatrix();
  } else {
    std::fprintf(stderr, "from Tree::drawLeaf( ): Restarting the list of leaves.\n");
    currLeaf = 0;
  }
}
