#include "app/virtual_time.h"

#include <cmath>

#include "app/growth_control.h"
#include "view/camera.h"

namespace {
// Times closer than this are one moment: a period's multiple may land a
// rounding away from the time a caller names for it.
constexpr double kSameMoment = 1e-9;
}  // namespace

VirtualTime::VirtualTime(double origin) : start(origin), moment(origin), time(origin) {}

void VirtualTime::play(SchedulePlayback* played, MidiDeliver to, void* data) {
  playback = played;
  deliver = to;
  userData = data;
}

void VirtualTime::advanceTo(double target) {
  for (;;) {
    // Counted in whole steps from the start, so no sum of periods drifts.
    const double message = playback != nullptr ? playback->nextDue() : INFINITY;
    const double growth = start + static_cast<double>(growthSteps) * kGrowthPeriod;
    const double camera = start + static_cast<double>(cameraPasses) * kCameraPeriod;
    const double next = std::fmin(message, std::fmin(growth, camera));
    if (next > target + kSameMoment) break;
    moment = std::fmax(moment, next);
    time.set(moment);
    if (message <= next + kSameMoment) {
      playback->deliverNext(moment, deliver, userData);
    } else if (growth <= next + kSameMoment) {
      growthStep();
      ++growthSteps;
    } else {
      movecameraStep();
      ++cameraPasses;
    }
  }
  if (target > moment) {
    moment = target;
    time.set(target);
  }
  const double due = std::floor((moment - start) / kMotionStep + kSameMoment) + 1.0;
  if (due > static_cast<double>(motionDue)) motionDue = static_cast<std::uint64_t>(due);
}

int VirtualTime::takeMotionSteps() {
  const std::uint64_t steps = motionDue - motionTaken;
  motionTaken = motionDue;
  return static_cast<int>(steps);
}
