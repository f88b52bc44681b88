#include "core/scene_random.h"

#include <cstdlib>
#include <random>

namespace {
bool seeded = false;
std::mt19937 engine;
}  // namespace

void seedScene(unsigned seed) {
  engine.seed(seed);
  seeded = true;
}

void unseedScene() { seeded = false; }

int sceneRandom() {
  // The top 31 of the engine's 32 bits.
  return seeded ? static_cast<int>(engine() >> 1) : std::rand();
}
