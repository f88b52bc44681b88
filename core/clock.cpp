/*
 * Holds the piece's current clock in one atomic pointer, where null stands for the static wall
 * clock.
 */
#include "core/clock.h"

#include <atomic>
#include <chrono>
#include <thread>

double steadySeconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

double WallClock::now() { return steadySeconds(); }

void WallClock::sleepUntil(double moment) {
  const double left = moment - steadySeconds();
  if (left > 0.0) std::this_thread::sleep_for(std::chrono::duration<double>(left));
}

namespace {
WallClock wall;
std::atomic<Clock*> chosen{nullptr};
}  // namespace

Clock& pieceClock() {
  // Acquire pairs with the release store below: whoever sees the pointer also sees the clock's
  // construction.
  Clock* clock = chosen.load(std::memory_order_acquire);
  return clock != nullptr ? *clock : wall;
}

// Only the address is kept, so the clock must outlive its use.
void usePieceClock(Clock* clock) { chosen.store(clock, std::memory_order_release); }
