// Swap control is a GLX extension: its entry points come through libepoxy,
// whose headers go before GLUT's.
#include <epoxy/glx.h>

#include <GL/freeglut.h>

#include <cstdio>
#include <string>

#include "view/frame_pacing.h"
#include "view/frame_timer.h"

namespace {

// The owner's timer, for the window library's timer callback, which takes
// no pointer of its own.
PacingTimer* timer = nullptr;

// Between timer ticks no idle callback runs, so the window library sleeps
// in its wait for events instead of drawing.
void tick(int) {
  // A timer that falls due in the loop's pass that closes the window finds
  // no window: asking it for a frame then would end the process from
  // inside the window library, past the piece's own way out.
  if (glutGetWindow() == 0) return;
  const double now = timer->clock.now();
  if (timer->frames.due(now)) glutPostRedisplay();
  glutTimerFunc(static_cast<unsigned>(timer->frames.millisecondsToNext(now)), tick, 0);
}

const char* swapControl(Display* display, int screen) {
  for (const char* name : {"GLX_EXT_swap_control", "GLX_MESA_swap_control", "GLX_SGI_swap_control"})
    if (epoxy_has_glx_extension(display, screen, name)) return name;
  return nullptr;
}

// One frame per vertical blank; false if the GL refuses.
bool swapEveryBlank(const char* extension, Display* display) {
  const std::string name = extension;
  if (name == "GLX_EXT_swap_control") {
    glXSwapIntervalEXT(display, glXGetCurrentDrawable(), 1);
    return true;
  }
  if (name == "GLX_MESA_swap_control") return glXSwapIntervalMESA(1) == 0;
  return glXSwapIntervalSGI(1) == 0;
}

}  // namespace

std::unique_ptr<PacingTimer> startFramePacing(int maxFps, Clock& clock) {
  Display* display = glXGetCurrentDisplay();
  const char* extension =
      display != nullptr && maxFps > 0 ? swapControl(display, XDefaultScreen(display)) : nullptr;
  if (extension != nullptr && !swapEveryBlank(extension, display)) extension = nullptr;
  const PacingPlan plan = planPacing(maxFps, extension);
  std::unique_ptr<PacingTimer> paced;
  if (plan.pacing == Pacing::timer) {
    paced = std::make_unique<PacingTimer>(maxFps, clock);
    timer = paced.get();
    glutIdleFunc(nullptr);
    glutTimerFunc(0, tick, 0);
  }
  std::fprintf(stderr, "%s\n", describePacing(plan, maxFps).c_str());
  return paced;
}
