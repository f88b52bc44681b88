// One tree of the scene: its shape type, its growth state and the leaves it
// owns. It draws itself at a given number of levels (tree_draw.cpp).
#pragma once

#include <atomic>
#include <cstddef>
#include <vector>

#include "tree/batch_draw.h"
#include "tree/leaf.h"
#include "tree/tree_batch.h"

// Branching angle in degrees and the scale from one level to the next (1/sqrt 2).
extern const int tree_ang;
extern const float tree_shrink;

// The most levels each type grows to; a draw asked for more makes the tree done.
constexpr int kLeftMaxDepth = 10;     // type 0
constexpr int kRightMaxDepth = 6;     // type 1
constexpr int kStrangeMaxDepth = 10;  // type 2

class Tree {
 public:
  Tree();
  ~Tree();
  Tree(const Tree&) = delete;
  Tree& operator=(const Tree&) = delete;

  // Chooses the type and makes the 200 leaves; called once, before the tree
  // is shared with other threads.
  void init();
  // Window thread: the tree as init leaves it, with a new type and its
  // leaves drawn anew from rand() in init's order, the same leaves reused;
  // its batches and kept buffers are given back. The growth thread may go
  // on calling updateGrowth and getType meanwhile: both are atomic.
  void replant();
  void addLeaf();
  // Any thread: the length of the growing segment, also the growth fraction
  // of young leaves.
  void updateGrowth(float g);
  bool isDone() const { return done; }
  int getType() const { return type.load(std::memory_order_relaxed); }
  // The number of levels a done tree is drawn with: its type's most.
  int finishedDepth() const;
  // Window thread: draws the tree with the given number of levels, the way
  // drawMode() says. Each leaf drawn swings on by swingSteps steps: the
  // live piece takes one a draw; a caller that steps time by hand passes the
  // number of 1/60 s steps since its last frame.
  void draw(int depth, int swingSteps = 1);
  // The triangles of the last batched draw: the bark (empty while it is kept
  // in buffer objects) and the leaves.
  const Batch& barkBatch() const { return bark; }
  const Batch& leafBatch() const { return leafTriangles; }
  // The depth whose bark is kept for a done tree, or -1.
  int keptBarkDepth() const { return keptBark.depth; }

  int getDepth() const { return depth; }
  int getCurrLeaf() const { return currLeaf; }
  std::size_t leafCount() const { return leaves.size(); }
  const Leaf& getLeaf(std::size_t i) const { return *leaves[i]; }
  float getGrowth() const { return currGrowth.load(std::memory_order_relaxed); }

 private:
  friend struct TreeTestAccess;

  // The walk (tree_draw.cpp): the copies, the three branching structures
  // and the segment operations, one walk whichever sink its matrix steps,
  // segments and leaves go to. ImmediateSink draws them call by call,
  // BatchSink fills the batches; a template over the sink, so the batched
  // walk's matrix steps stay inline calls.
  template <typename Sink> void drawCopies(Sink& sink);
  template <typename Sink> void theleftX(Sink& sink, int p, int q, int r);
  template <typename Sink> void therightX(Sink& sink, int p, int q, int r);
  template <typename Sink> void thestrangeX(Sink& sink);
  template <typename Sink> void drawCyl(Sink& sink, int p);
  template <typename Sink> void animateCyl(Sink& sink, int n, int k);
  template <typename Sink> void drawLeaf(Sink& sink);
  void drawBatched(int depth, int swingSteps);

  // Shared by the three structures.
  bool clampDepth(int maxDepth);
  template <typename Sink> void firstSegment(Sink& sink, int p, int leafOffset, int leafRows);

  bool done;
  // Read by the growth thread for the granular layer; set by init and replant.
  std::atomic<int> type;
  std::vector<Leaf*> leaves;
  int currLeaf;
  int depth;
  std::atomic<float> currGrowth;

  // Built by the walk of a batched draw. A done tree's segments are
  // gathered once for its depth, and its bark made from them for that depth
  // and the view (its outlines change as the eye moves) and then kept, in
  // buffer objects where GL has them; those go with the GL context, as the
  // piece keeps its trees for the whole run.
  std::vector<BarkSegment> barkSegments;
  Batch bark;
  Batch leafTriangles;
  KeptBark keptBark;
};
