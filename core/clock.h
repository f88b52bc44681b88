// The time the piece runs on: seconds on one clock, and a wait until a
// moment of it. Every thread that keeps time (growth, camera, watcher, file
// player, frame pacing) takes it from pieceClock(), the wall clock unless a
// caller that drives time itself (a test, the offline render) puts another
// in its place before anything starts.
#pragma once

class Clock {
 public:
  virtual ~Clock() = default;
  // Seconds from a fixed origin of this clock's own.
  virtual double now() = 0;
  // Returns at `moment` or soon after; at once for a moment already past.
  virtual void sleepUntil(double moment) = 0;
  void sleepFor(double seconds) { sleepUntil(now() + seconds); }
};

// The monotonic wall clock.
class WallClock : public Clock {
 public:
  double now() override;
  void sleepUntil(double moment) override;
};

// Time moved by hand: now() is where it was last set, and a sleep moves it
// on to the moment slept until, at once. For one thread at a time.
class ManualClock : public Clock {
 public:
  explicit ManualClock(double start = 0.0) : t(start) {}
  double now() override { return t; }
  void sleepUntil(double moment) override {
    if (moment > t) t = moment;
  }
  void set(double moment) { t = moment; }
  void advance(double seconds) { t += seconds; }

 private:
  double t;
};

// Seconds on the monotonic wall clock, for code that only reads it.
double steadySeconds();

// The piece's clock; the wall clock until usePieceClock says otherwise.
Clock& pieceClock();
// Before any thread that keeps time has started; null puts the wall clock back.
void usePieceClock(Clock* clock);
