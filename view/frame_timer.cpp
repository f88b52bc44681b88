/*
 * Chooses between vertical sync, a timer and no pacing, words that choice for the log, and keeps
 * the timer's next deadline, which due() moves on and millisecondsToNext() turns into a wait.
 */
#include "view/frame_timer.h"

#include <cmath>

PacingPlan planPacing(int maxFps, const char* swapControl) {
  if (maxFps <= 0) return {Pacing::none, nullptr};
  if (swapControl == nullptr) return {Pacing::timer, nullptr};
  return {Pacing::vsync, swapControl};
}

std::string describePacing(const PacingPlan& plan, int maxFps) {
  const std::string cap = "at most " + std::to_string(maxFps) + " frames per second";
  switch (plan.pacing) {
    case Pacing::none:
      return "frame pacing: none (--max-fps 0), frames drawn as fast as they can be";
    case Pacing::vsync:
      return std::string("frame pacing: vertical sync (") + plan.swapControl + ")";
    case Pacing::timer:
      break;
  }
  return "frame pacing: " + cap + " (the GL offers no swap control)";
}

bool FrameTimer::due(double now) {
  if (!started_) {
    started_ = true;
    next_ = now;
  }
  if (now < next_) return false;
  // At 50 frames per second with the deadline at 1.00, a call at 1.005 sets 1.02, but one at 1.10
  // sets 1.10, dropping the deadlines missed.
  next_ = std::fmax(next_ + period_, now);
  return true;
}

int FrameTimer::millisecondsToNext(double now) const {
  if (now >= next_) return 0;
  return static_cast<int>(std::ceil((next_ - now) * 1000.0));
}
