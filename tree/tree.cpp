/*
 * Sets up a tree and owns its leaves, which the destructor deletes; type and growth are atomics
 * shared with the growth thread.
 */
#include "tree/tree.h"

#include "core/scene_random.h"

const int tree_ang = 25;
const float tree_shrink = 0.70710677f;

namespace {
constexpr int kLeavesPerTree = 200;
}

Tree::Tree() : done(false), type(0), currLeaf(0), depth(0), currGrowth(0.0f) {}

Tree::~Tree() {
  for (Leaf* leaf : leaves) delete leaf;
}

void Tree::init() {
  done = false;
  currLeaf = 0;
  // The type takes the first random number, then each leaf two, 401 in all; reordering these draws
  // would change the scene a seed gives.
  type = sceneRandom() % 3;
  for (int i = 0; i < kLeavesPerTree; ++i) addLeaf();
  depth = 0;
  currGrowth.store(0.0f, std::memory_order_relaxed);
}

void Tree::addLeaf() {
  Leaf* leaf = new Leaf();
  leaf->init();
  leaves.push_back(leaf);
}

int Tree::finishedDepth() const {
  switch (type) {
    case 0: return kLeftMaxDepth;
    case 1: return kRightMaxDepth;
    default: return kStrangeMaxDepth;
  }
}

void Tree::updateGrowth(float g) { currGrowth.store(g, std::memory_order_relaxed); }
