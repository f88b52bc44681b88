/*
 * Runs the forest through growing, standing and withering, timed by the piece's clock. The frame's
 * call, tendForest, passes the time to the one Replanting, if replantAfter made it, and gets back
 * the level limit. When the limit runs out, tend calls plantAnew, which resets the trees, counters
 * and eye for the next round.
 */
#include "app/replant.h"

#include <cmath>
#include <cstdio>
#include <memory>

#include "app/globals.h"
#include "app/startup.h"
#include "core/clock.h"
#include "tree/batch_draw.h"
#include "tree/tree.h"
#include "view/camera.h"

namespace {

// The levels of the tallest types, where the withering starts.
constexpr int kTallest = kLeftMaxDepth > kStrangeMaxDepth ? kLeftMaxDepth : kStrangeMaxDepth;

std::unique_ptr<Replanting> pieceReplanting;

}  // namespace

int Replanting::tend(double now) {
  if (delay < 0.0) return kNoLimit;
  const int n = numTrees.load(std::memory_order_acquire);
  switch (phase) {
    case Phase::growing:
      // With no trees published yet, 0 < 0 is false, so the empty row needs its own test or it
      // would count as finished.
      if (n == 0 || currTree.load() < n) return kNoLimit;
      phase = Phase::standing;
      since = now;
      return kNoLimit;
    case Phase::standing:
      // The last tree's glide moves the eye still: it ends first.
      if (now - since < delay || g_moveback.load()) return kNoLimit;
      phase = Phase::withering;
      since = now;
      return kTallest;
    case Phase::withering: {
      // Taken from elapsed time, so a slow frame skips levels instead of stretching the withering:
      // with ten levels, 0.75 s gives 10 - 2 = 8.
      const int level = kTallest - static_cast<int>(std::floor((now - since) / kLevelSeconds));
      if (level > 0) return level;
      // This sets currTree back to 0, so the next call finds the row unfinished.
      plantAnew(++count);
      phase = Phase::growing;
      return kNoLimit;
    }
  }
  return kNoLimit;
}

void replantAfter(double seconds) { pieceReplanting = std::make_unique<Replanting>(seconds); }

int tendForest() {
  return pieceReplanting ? pieceReplanting->tend(pieceClock().now()) : Replanting::kNoLimit;
}

void plantAnew(int replantNumber) {
  const int before = liveBufferNames();
  const int n = numTrees.load(std::memory_order_acquire);
  for (int i = 0; i < n; ++i) {
    trees[i]->replant();
    treepos[i] = randomRowOffset();
  }
  g_fastgrowth.store(0.0f);
  g_growth.store(0.0f);
  m_look_from.store(m_start_eye);
  // Last: from here on the growth thread grows tree 0 and takes its new type.
  currTree.store(0);
  std::fprintf(stderr, "arborvance: replant %d: a new forest grows (GL buffers: %d before, %d after)\n",
               replantNumber, before, liveBufferNames());
}
