// The MIDI file player: a standard MIDI file read whole into a schedule of
// channel messages before anything opens, then played by a thread of its
// own into the same callback a MIDI port feeds.
#pragma once

#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "core/clock.h"

struct ScheduledMessage {
  double seconds;                    // from the start of the file
  std::vector<unsigned char> bytes;  // one channel message, status byte first
};

struct MidiSchedule {
  std::vector<ScheduledMessage> messages;  // in the order they are played
  double length = 0.0;                     // seconds to the end of the longest track
};

// Reads a file of type 0 or 1 (running status and tempo changes included).
// Returns false with the reason in `error` for a missing, unreadable,
// truncated or malformed file; `schedule` is then left empty.
bool readMidiSchedule(const std::string& path, MidiSchedule& schedule, std::string& error);

// The channels on which the schedule strikes a note (a note-on of a
// velocity above 0): bit c for channel c, 0 to 15.
unsigned noteChannels(const MidiSchedule& schedule);

// Where a message goes: the signature of a MIDI port's callback, with the
// seconds since the previous message as its time stamp.
using MidiDeliver = void (*)(double timeStamp, std::vector<unsigned char>* message, void* userData);

// A schedule played from a moment of some clock: each message falls due
// at that moment plus its time (plus the length of a pass, times the
// passes before, with `loop`), so late deliveries never add up over a long
// file or many passes. The player's thread sleeps until the next message
// is due; a caller that moves time by hand (a test, the offline render)
// delivers what falls due as its time passes. One thread at a time.
//
// At the end of each pass the file's loose ends are let go of, as a
// sequencer does when it stops: a file cut short, or written carelessly,
// may end with notes held or the pedal down. They go through the same
// deliveries as the file's messages, so whoever hears those stays the
// notes' one producer.
class SchedulePlayback {
 public:
  SchedulePlayback(const MidiSchedule& schedule, bool loop, double start);
  // When the next delivery falls due: a message, or the end of a pass (the
  // file's length after its start); infinity once a schedule that is not
  // looped has been played through, or when it holds no message.
  double nextDue() const;
  // Delivers the next message, stamped with the seconds since the one
  // before it was delivered (`now` for this one), and moves on; at the end
  // of a pass, releaseLooseEnds, and on to the next pass with `loop`.
  void deliverNext(double now, MidiDeliver deliver, void* userData);
  // For every channel the schedule uses, All Notes Off (control change 123)
  // and the sustain pedal up (64, value 0), unless nothing was delivered
  // since the last time: every note the file left sounding is released.
  void releaseLooseEnds(double now, MidiDeliver deliver, void* userData);

 private:
  const MidiSchedule& schedule;
  bool loop;
  double pass;      // seconds from the start of one pass to the next
  double origin;    // when the current pass started
  double previous;  // when the last message was delivered
  std::size_t next = 0;  // the schedule's size: the pass's end is next
  bool done;
  bool delivered = false;          // a message since the loose ends were let go of
  unsigned channels = 0;           // bit c: the file uses channel c
  std::vector<unsigned char> message;  // the copy handed to deliver
};

// Plays the schedule once, or over and over with `loop`, each message at
// its time from `delay` seconds after the call, on the calling thread.
// Returns at the end, or soon after `stop` turns true, having let go of
// what the file left sounding either way.
void playSchedule(const MidiSchedule& schedule, bool loop, double delay, Clock& clock,
                  const std::atomic<bool>& stop, MidiDeliver deliver, void* userData);

// The player's thread. Threads: start, stop and the destructor on one
// controlling thread (main, or the way out); the player thread only reads
// the schedule, which no one changes once it runs, and calls `deliver`, so
// it is the source's one delivering thread, as a port's input thread is.
// The stop request is the only shared state, an atomic flag the player
// looks at between sleeps of at most kStopPoll seconds.
class MidiFilePlayer {
 public:
  static constexpr double kStopPoll = 0.02;

  // The first pass starts `delay` seconds after start().
  MidiFilePlayer(MidiSchedule schedule, bool loop, double delay = 0.0, Clock& clock = pieceClock());
  ~MidiFilePlayer();  // stops the thread
  MidiFilePlayer(const MidiFilePlayer&) = delete;
  MidiFilePlayer& operator=(const MidiFilePlayer&) = delete;

  void start(MidiDeliver deliver, void* userData);
  // Returns once no message is being or will be delivered. Safe to call
  // more than once and before start; never from the player's own thread.
  void stop();

  const MidiSchedule& schedule() const { return schedule_; }
  bool loops() const { return loop_; }
  double delay() const { return delay_; }

 private:
  MidiSchedule schedule_;
  bool loop_;
  double delay_;
  Clock& clock_;
  std::atomic<bool> stopping_{false};
  std::thread thread_;
};
