// The watch on the piece's own hearing: whether the MIDI input delivers
// what its source sends. A witness outside the piece's process (a JACK
// port of a small program of its own, midi/hearing_witness.h) listens to
// the same source and counts what the input should deliver; the MIDI
// callback counts what it was given. When the witness has heard a message
// that the input has not delivered kDeafAfter seconds later, the input is
// deaf: the source watcher (midi/source_watcher.h) closes it, releases
// every note and opens it again.
//
// The faults it catches are the input's alone, whatever their cause: a
// JACK client of the piece's process left waiting on a semaphore for good
// (clients coming and going in one process while it opens another), or
// RtMidi's JACK input holding every byte after an unfinished SysEx back
// until an F7 that never comes. A witness in the same process would share
// the first, one built on RtMidi the second: hence a process and raw
// libjack.
//
// Both counts start when the witness is told of the source, the input's
// from the moment the telling begins: every message the witness then
// hears, a working input has delivered too, a moment sooner or later, so
// the witness's count of kDeafAfter seconds ago never exceeds the input's
// now. A silent source, a witness that never connects and one that died
// count nothing, and never make the input deaf.
//
// Used by the watcher's thread alone.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>

// The channel messages on `channel` (0 to 15, or -1 for every channel) in
// one message as the input delivers it: each status byte of a channel
// message followed by all its data bytes, as the piece reads them. What
// the witness counts and what the MIDI callback counts, the same way.
std::uint64_t listenedMessages(const unsigned char* bytes, std::size_t size, int channel);

class HearingWatch {
 public:
  // Longer than any delay between the witness hearing a message and the
  // input delivering it (the same JACK cycle, then a pipe read every tenth
  // of a second), short enough that a deaf input is mended within 2 s of
  // the first note it missed.
  static constexpr double kDeafAfter = 1.2;

  // A source (opened again) is about to be followed: `delivered` is the
  // input's count now.
  void follow(std::uint64_t delivered);
  // One look at time `now` (seconds of the watcher's clock): `heard` is the
  // witness's count for the source followed, or nothing while it does not
  // listen to it; `delivered` the input's count. True when the input is
  // deaf.
  bool deaf(double now, std::optional<std::uint64_t> heard, std::uint64_t delivered);

 private:
  struct Heard {
    double at;  // when the watcher first saw the count
    std::uint64_t count;
  };
  std::uint64_t deliveredBefore = 0;
  // The witness's counts not yet matched by the input, oldest first.
  std::deque<Heard> unmatched;
};
