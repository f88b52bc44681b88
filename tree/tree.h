// One tree of the scene: its shape type, its growth state and the leaves it
// owns. It draws itself at a given number of levels (tree_draw.cpp).
#pragma once

#include <atomic>
#include <cstddef>
#include <vector>

#include "tree/leaf.h"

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
  void addLeaf();
  // Any thread: the length of the growing segment, also the growth fraction
  // of young leaves.
  void updateGrowth(float g);
  bool isDone() const { return done; }
  int getType() const { return type; }
  // The number of levels a done tree is drawn with: its type's most.
  int finishedDepth() const;
  // Window thread: draws the tree with the given number of levels.
  void draw(int depth);

  int getDepth() const { return depth; }
  int getCurrLeaf() const { return currLeaf; }
  std::size_t leafCount() const { return leaves.size(); }
  const Leaf& getLeaf(std::size_t i) const { return *leaves[i]; }
  float getGrowth() const { return currGrowth.load(std::memory_order_relaxed); }

 private:
  friend struct TreeTestAccess;

  void theleftX(int p, int q, int r);
  void therightX(int p, int q, int r);
  void thestrangeX();
  void drawCyl(int p);
  void animateCyl(int n, int k);
  void drawLeaf();

  // Shared by the three structures.
  bool clampDepth(int maxDepth);
  void firstSegment(int p, int leafOffset, int leafRows);

  bool done;
  int type;
  std::vector<Leaf*> leaves;
  int currLeaf;
  int depth;
  std::atomic<float> currGrowth;
};
