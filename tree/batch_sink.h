// Where the tree walk's matrix steps, segments and leaves go in a batched
// draw: a matrix stack kept on the CPU by GL's rules, and the tree's bark
// and leaf batches, which batch_draw hands to GL afterwards. The sibling of
// ImmediateSink (immediate_sink.h), with the same operations. Window
// thread; no GL. The matrix steps are inline: the walk takes them for every
// tree every frame.
#pragma once

#include "tree/batch_draw.h"
#include "tree/matrix_stack.h"
#include "tree/tree_batch.h"

class Leaf;

class BatchSink {
 public:
  // Ready for one walk from the tree's own frame. A null bark takes no
  // segments, for a tree whose bark is kept; swingSteps is how far each leaf
  // drawn swings on (Leaf::moveInto).
  // With a view and plainBelow above 0, leaves shorter on the picture than
  // plainBelow pixels go without their ribs (draw_mode.h).
  void begin(std::vector<BarkSegment>* bark, Batch& leaves, int swingSteps,
             const BarkView* view = nullptr, float plainBelow = 0.0f) {
    stack_.reset();
    bark_ = bark;
    leaves_ = &leaves;
    swingSteps_ = swingSteps;
    view_ = view;
    plainBelow_ = plainBelow;
  }

  void push() { stack_.push(); }
  void pop() { stack_.pop(); }
  void translate(float x, float y, float z) { stack_.translate(x, y, z); }
  void scale(float s) { stack_.scale(s, s, s); }
  // Degrees about the axis (x, y, z).
  void rotate(float angle, float x, float y, float z) { stack_.rotate(angle, x, y, z); }
  // The segment in the bark, placed as ImmediateSink places its cylinder;
  // its triangles are made from there (addBark). Nothing here can fail, so
  // the failure line goes unused.
  void segment(double height, const char* failure);
  // The leaf's triangles, for growth fraction g, in the leaf batch.
  void leaf(Leaf& leaf, float g);

 private:
  MatrixStack stack_;
  std::vector<BarkSegment>* bark_ = nullptr;
  Batch* leaves_ = nullptr;
  int swingSteps_ = 1;
  const BarkView* view_ = nullptr;
  float plainBelow_ = 0.0f;
};
