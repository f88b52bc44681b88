// Hands a tree's batches to GL, one indexed draw each: from the program's
// memory, or from buffer objects kept for a finished tree's bark, which
// never changes. Window thread, with the tree's frame as the model-view.
#pragma once

#include "tree/tree_batch.h"

struct KeptBark {
  int depth = -1;  // the depth the kept bark was built for; -1 while none is kept
  // The view it was built for, when it is outlines.
  bool outlines = false;
  BarkView view{{0, 0, 0}, 0};
  bool inBuffers = false;
  unsigned vertexBuffer = 0;
  unsigned indexBuffer = 0;
  int indexCount = 0;
};

void drawBatch(const Batch& batch);
// Where the current model-view and projection see from: the eye's place in
// the model-view's frame and the pixels a unit length at unit distance
// covers; false where the model-view cannot be inverted.
bool barkViewNow(BarkView& view);
// Copies the bark into buffer objects, where GL offers them; false where it
// does not, and the caller keeps the batch itself.
bool keepInBuffers(KeptBark& kept, const Batch& bark);
void drawKept(const KeptBark& kept);
// Deletes the kept buffers, if any, and leaves `kept` holding none.
void releaseKept(KeptBark& kept);
// The buffer names GL says are live (glIsBuffer) among those ever made
// here: what the kept bark holds, as the GL itself counts it.
int liveBufferNames();
