// Reaches the parts of a Tree that only its own drawing touches, so tests
// can set up states the scene never gives (a bad type, a leaf cursor at the
// end of the list) and call the segment operations one at a time.
#pragma once

#include "tree/tree.h"

struct TreeTestAccess {
  static void setType(Tree& t, int type) { t.type = type; }
  static void setCurrLeaf(Tree& t, int i) { t.currLeaf = i; }
  static void setDepth(Tree& t, int d) { t.depth = d; }
  static void drawLeaf(Tree& t) { t.drawLeaf(); }
  static void drawCyl(Tree& t, int p) { t.drawCyl(p); }
  static void animateCyl(Tree& t) { t.animateCyl(0, 0); }
};
