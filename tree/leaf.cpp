#include "tree/leaf.h"

#include "core/scene_random.h"

Leaf::Leaf() : done(false), swingUp(false), swingAngle(0.0f), yaw(0.0f) {}

void Leaf::init() {
  done = false;
  swingUp = static_cast<float>(sceneRandom()) / 2147483648.0f > 0.5f;
  yaw = static_cast<float>(sceneRandom() % 360);
  swingAngle = 0.0f;
}

// Steps of 0.04 degrees, turning once the angle is past +-60. Taken one at
// a time, each rounded to float as a single draw's step is, so that many
// steps in one draw land exactly where as many draws of one step do.
void Leaf::advanceSwing(int steps) {
  const double step = 0.04;
  for (int i = 0; i < steps; ++i) {
    if (swingUp && swingAngle < 60) {
      swingAngle = static_cast<float>(swingAngle + step);
    } else if (swingUp) {
      swingAngle = static_cast<float>(swingAngle - step);
      swingUp = false;
    } else if (swingAngle >= -60) {
      swingAngle = static_cast<float>(swingAngle - step);
    } else {
      swingAngle = static_cast<float>(swingAngle + step);
      swingUp = true;
    }
  }
}
