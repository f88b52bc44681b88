// The camera: eye, target and up points, the window size, and the camera
// thread that glides the eye back after each finished tree.
#pragma once

#include <mutex>

#include "view/pt3d.h"

// The eye point is three floats replaced as a whole by two threads (window
// and camera); a short lock keeps every reader from seeing a torn point.
class SharedPoint {
 public:
  explicit SharedPoint(pt3d p) : p_(p) {}
  pt3d load() const {
    std::lock_guard<std::mutex> lock(m_);
    return p_;
  }
  void store(pt3d p) {
    std::lock_guard<std::mutex> lock(m_);
    p_ = p;
  }

 private:
  mutable std::mutex m_;
  pt3d p_;
};

extern int m_width;
extern int m_height;
// The eye point at start-up; a forest planted anew is seen from it again.
extern const pt3d m_start_eye;
extern SharedPoint m_look_from;
extern const pt3d m_look_to;
extern const pt3d m_head_up;

// Seconds between two passes of the camera thread.
constexpr double kCameraPeriod = 0.05;

// Body of the camera thread: a pass every 50 ms of the piece's clock
// (core/clock.h); never returns.
void* movecamera(void*);
// One pass of the camera thread, without the sleep.
void movecameraStep();
// The glide step of the camera thread (0 while no glide runs).
float cameraGlideStep();
