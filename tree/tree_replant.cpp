// A tree planted anew in place, for a forest that grows again.
#include <cstdlib>

#include "tree/tree.h"

void Tree::replant() {
  releaseKept(keptBark);
  barkSegments = std::vector<BarkSegment>();
  bark = Batch();
  leafTriangles = Batch();
  done = false;
  currLeaf = 0;
  // The draws in init's order: the type, then two for each leaf in turn.
  type = rand() % 3;
  for (Leaf* leaf : leaves) leaf->init();
  depth = 0;
  currGrowth.store(0.0f, std::memory_order_relaxed);
}
