// The piece moved by a time given by hand, on the calling thread, with
// none of its threads: the growth steps and the camera's passes every
// 50 ms, a MIDI file's messages at their times, and the steps of the
// frames' motions (the clouds' drift, the leaves' swing) every 1/60 s. For
// tests and the offline render; the live piece keeps its threads, which
// run the same steps on the wall clock.
//
// Everything due at or before the moment asked for runs in time order;
// at one instant a message comes first, then the growth step, then the
// camera's pass. While a step runs, clock() reads that step's time.
#pragma once

#include <cstdint>

#include "core/clock.h"
#include "midi/file_player.h"

class VirtualTime {
 public:
  static constexpr double kMotionStep = 1.0 / 60.0;

  explicit VirtualTime(double start = 0.0);

  // The file's messages go to `deliver` as their times pass. `playback`
  // must outlive the driving; null stops the playing.
  void play(SchedulePlayback* playback, MidiDeliver deliver, void* userData);
  // Runs everything that falls due up to `moment`, inclusive.
  void advanceTo(double moment);
  // The motion steps that fell due since the last call: what the next
  // frame moves by (app/frame.h).
  int takeMotionSteps();

  // Stands still between calls; put in as the piece's clock, it gives the
  // time of the step that asks.
  Clock& clock() { return time; }
  double now() const { return moment; }

 private:
  double start;
  double moment;
  ManualClock time;
  std::uint64_t growthSteps = 0;
  std::uint64_t cameraPasses = 0;
  std::uint64_t motionDue = 0;
  std::uint64_t motionTaken = 0;
  SchedulePlayback* playback = nullptr;
  MidiDeliver deliver = nullptr;
  void* userData = nullptr;
};
