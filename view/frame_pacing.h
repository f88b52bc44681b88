// Paces the window's frames: vertical sync where the GL offers swap control
// (GLX_EXT_swap_control, GLX_MESA_swap_control or GLX_SGI_swap_control), a
// timer at maxFps where it does not, nothing with maxFps 0. Writes one line
// on stderr saying which. Window thread, once the window's context is
// current and before the main loop.
#pragma once

#include <memory>

#include "core/clock.h"
#include "view/frame_timer.h"

// The timer's schedule on the piece's clock. The window's timer callback
// reaches it while its owner keeps it, for the rest of the run.
struct PacingTimer {
  PacingTimer(int maxFps, Clock& c) : frames(maxFps), clock(c) {}
  FrameTimer frames;
  Clock& clock;
};

// Returns the timer when the frames are paced by one, otherwise null.
std::unique_ptr<PacingTimer> startFramePacing(int maxFps, Clock& clock);
