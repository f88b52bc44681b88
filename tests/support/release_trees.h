// Gives back a row of trees that a test planted. The program keeps its
// trees for the whole run, but a test process that left them behind would
// show them as lost memory once the vector holding them is destroyed.
#pragma once

#include "app/globals.h"
#include "tree/tree.h"

inline void releaseTrees() {
  numTrees.store(0);
  for (Tree* t : trees) delete t;
  trees.clear();
}
