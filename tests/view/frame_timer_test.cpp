#include <gtest/gtest.h>

#include <cstring>

#include "view/frame_timer.h"

namespace {

TEST(FramePacing, PlanFollowsTheCapAndTheSwapControl) {
  struct Case {
    int maxFps;
    const char* swapControl;
    Pacing want;
    const char* line;
  };
  const Case cases[] = {
      {60, "GLX_EXT_swap_control", Pacing::vsync,
       "frame pacing: vertical sync (GLX_EXT_swap_control)"},
      {30, "GLX_SGI_swap_control", Pacing::vsync,
       "frame pacing: vertical sync (GLX_SGI_swap_control)"},
      {60, nullptr, Pacing::timer,
       "frame pacing: at most 60 frames per second (the GL offers no swap control)"},
      {144, nullptr, Pacing::timer,
       "frame pacing: at most 144 frames per second (the GL offers no swap control)"},
      {0, "GLX_MESA_swap_control", Pacing::none,
       "frame pacing: none (--max-fps 0), frames drawn as fast as they can be"},
      {0, nullptr, Pacing::none,
       "frame pacing: none (--max-fps 0), frames drawn as fast as they can be"},
  };
  for (const Case& c : cases) {
    const PacingPlan plan = planPacing(c.maxFps, c.swapControl);
    EXPECT_EQ(plan.pacing, c.want) << c.line;
    EXPECT_EQ(describePacing(plan, c.maxFps), c.line);
  }
}

// The window library fires the timer a little after each wait it was
// given, and drawing takes time of its own: frames still come maxFps to
// the second, never faster.
TEST(FrameTimer, KeepsTheRateOverLateTicks) {
  for (int fps : {60, 50, 144}) {
    FrameTimer timer(fps);
    double now = 100.0;
    int frames = 0;
    double lastFrame = -1.0, shortest = 1.0;
    while (now < 110.0) {
      if (timer.due(now)) {
        ++frames;
        if (lastFrame >= 0) shortest = std::min(shortest, now - lastFrame);
        lastFrame = now;
        now += 0.004;  // the frame
      }
      now += timer.millisecondsToNext(now) / 1000.0 + 0.0003;  // the tick comes late
    }
    EXPECT_NEAR(frames, 10 * fps, 1) << fps;
    EXPECT_GT(shortest, 0.9 / fps) << fps;
  }
}

TEST(FrameTimer, ASlowFrameIsNotMadeUpWithABurst) {
  FrameTimer timer(60);
  EXPECT_TRUE(timer.due(0.0));
  EXPECT_EQ(timer.millisecondsToNext(0.0), 17);
  EXPECT_FALSE(timer.due(0.010));
  EXPECT_EQ(timer.millisecondsToNext(0.010), 7);
  // A frame that took half a second: the next one is due at once, the one
  // after that a whole period later.
  EXPECT_TRUE(timer.due(0.5));
  EXPECT_EQ(timer.millisecondsToNext(0.5), 0);
  EXPECT_TRUE(timer.due(0.5));
  EXPECT_FALSE(timer.due(0.51));
  EXPECT_TRUE(timer.due(0.5 + 1.0 / 60));
}

}  // namespace
