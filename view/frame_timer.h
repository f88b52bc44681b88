// Frame pacing, the part that needs no window: which pacing a cap and the
// GL's swap control give, the line that says so, and the schedule of the
// timer that paces frames where vertical sync is not to be had.
#pragma once

#include <string>

enum class Pacing { none, vsync, timer };

struct PacingPlan {
  Pacing pacing;
  const char* swapControl;  // the extension that gives vertical sync, or null
};

// maxFps 0 leaves frames unpaced; otherwise vertical sync through the first
// swap control the GL offers (null when none), a timer at maxFps where it
// offers none.
PacingPlan planPacing(int maxFps, const char* swapControl);
std::string describePacing(const PacingPlan& plan, int maxFps);

// Deadlines maxFps apart, on a clock in seconds. A frame that comes late
// moves the schedule on from its own time, so a slow stretch is never made
// up with a burst of frames.
class FrameTimer {
 public:
  explicit FrameTimer(int maxFps) : period_(1.0 / maxFps) {}

  // When the timer fires: true if a frame is due now; moves the deadline on.
  bool due(double now);
  // Whole milliseconds from now to the next deadline, rounded up.
  int millisecondsToNext(double now) const;

 private:
  double period_;
  double next_ = 0.0;
  bool started_ = false;
};
