// Reaches the parts of a Tree that only its own drawing touches, so tests
// can set up states the scene never gives (a bad type, a leaf cursor at the
// end of the list) and call the segment operations one at a time.
#pragma once

#include "tree/immediate_sink.h"
#include "tree/tree.h"

// The segment operations draw through the literal drawing's sink.
struct TreeTestAccess {
  static void setType(Tree& t, int type) { t.type = type; }
  static void setCurrLeaf(Tree& t, int i) { t.currLeaf = i; }
  static void setDepth(Tree& t, int d) { t.depth = d; }
  static void drawLeaf(Tree& t) {
    ImmediateSink sink;
    t.drawLeaf(sink);
  }
  static void drawCyl(Tree& t, int p) {
    ImmediateSink sink;
    t.drawCyl(sink, p);
  }
  static void animateCyl(Tree& t) {
    ImmediateSink sink;
    t.animateCyl(sink, 0, 0);
  }
};
