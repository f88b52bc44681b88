#include "view/camera.h"

#include <cstdio>

#include "app/globals.h"
#include "core/clock.h"
#include "view/window.h"

int m_width = kWindowWidth;
int m_height = kWindowHeight;
const pt3d m_start_eye(0.0f, 0.0f, 0.8f);
SharedPoint m_look_from(m_start_eye);
const pt3d m_look_to(0.0f, 0.0f, 0.0f);
const pt3d m_head_up(0.0f, 1.0f, 0.0f);

namespace {
// Grows by 0.001 per pass while gliding; single precision, so a glide lasts
// 30 passes (41 while the sixth tree grows) rather than the round figures.
float glideStep = 0.0f;
}  // namespace

float cameraGlideStep() { return glideStep; }

void movecameraStep() {
  if (g_moveback.load()) {
    pt3d eye = m_look_from.load();
    m_look_from.store(pt3d(eye.getX(), eye.getY(), eye.getZ() + glideStep));
    glideStep = static_cast<float>(glideStep + 0.001);
  }
  const double limit = currTree.load() == 5 ? 0.04 : 0.03;
  if (static_cast<double>(glideStep) >= limit) {
    g_moveback.store(false);
    glideStep = 0.0f;
  }
}

void* movecamera(void*) {
  std::fprintf(stderr, "starting camera work thread\n");
  for (;;) {
    movecameraStep();
    pieceClock().sleepFor(kCameraPeriod);
  }
  return nullptr;
}
