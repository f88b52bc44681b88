// --record-midi: every channel message the piece hears, with the moment it
// was heard, written as a standard MIDI file (type 0, one track) that
// --midi-file plays back and --render films.
//
// The thread that delivers the messages (the MIDI input's, or a file
// player's) hands each one to hear(), which reads the clock and copies the
// channel messages in it into a fixed ring: it never waits, locks,
// allocates or touches the file. A message the ring has no room for is
// dropped and counted. The writer thread (start) empties the ring into the
// file every few milliseconds, each time leaving it a whole file (an end of
// track after the last message, the track's length counting it, flushed),
// so a killed piece leaves a take every reader plays; stop() writes what is
// left, ends the track at the moment it is called, puts the track's length
// in its header and joins the writer. A name that is not a regular file is
// refused (core/output_file.h). One producer at a time and one consumer (the writer, or
// drain() called by hand); the ring publishes as core/command_ring.h says.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "core/clock.h"
#include "core/command_ring.h"

// The channel messages in a message as a MIDI input delivers it: each
// status byte from 0x80 to 0xEF with all its data bytes (one for a program
// change or channel pressure, two for the rest). System bytes (SysEx,
// clock, reset), which a standard MIDI file's track cannot carry among its
// channel events, and bytes without a status before them are left out.
// `each(bytes, size)` is called once per message found, in order.
template <typename Each>
void forEachChannelMessage(const std::vector<unsigned char>& message, Each each) {
  const std::size_t n = message.size();
  for (std::size_t i = 0; i < n; ++i) {
    const unsigned char status = message[i];
    if (status < 0x80 || status >= 0xF0) continue;
    const unsigned char kind = status & 0xF0;
    const std::size_t data = kind == 0xC0 || kind == 0xD0 ? 1 : 2;
    if (i + data >= n) return;
    bool whole = true;
    for (std::size_t d = 1; d <= data; ++d) whole = whole && message[i + d] < 0x80;
    if (!whole) continue;
    each(&message[i], data + 1);
    i += data;
  }
}

class TakeRecorder {
 public:
  // Ticks of the file: 1000 a quarter at 120 beats a minute, 2000 a second.
  static constexpr unsigned kTicksPerQuarter = 1000;
  static constexpr double kTicksPerSecond = 2000.0;
  static constexpr std::uint32_t kRingMessages = 8192;

  // Creates the file; the take's time runs from now on `clock`. Throws
  // std::runtime_error, with one line naming the file, when it cannot.
  TakeRecorder(const std::string& path, Clock& clock);
  ~TakeRecorder();
  TakeRecorder(const TakeRecorder&) = delete;
  TakeRecorder& operator=(const TakeRecorder&) = delete;

  // The delivering thread, once per message.
  void hear(const std::vector<unsigned char>& message);

  // Consumer side: writes the messages waiting; returns how many.
  std::size_t drain();
  void start();
  // Safe to call more than once, from any thread but the delivering one,
  // once no message can be delivered any more.
  void stop();

  std::uint64_t messagesWritten() const { return written.load(); }
  std::uint64_t messagesDropped() const { return dropped.load(); }
  // Seconds from the start of the take to its end; stop() must have returned.
  double seconds() const { return endSeconds; }
  // Empty while every write succeeded; stop() must have returned.
  const std::string& failure() const { return failureText; }

 private:
  struct Heard {
    double seconds;
    unsigned char bytes[3];
    unsigned char size;
  };

  void writerLoop();
  void put(const void* bytes, std::size_t size);
  void putEvent(double seconds, const unsigned char* bytes, std::size_t size);
  void finish();
  // The file as it stands, whole: ended and its length true, flushed.
  void keepReadable();
  void putTrackLength(std::uint32_t length);

  std::string path;
  Clock& clock;
  double origin;
  std::FILE* file = nullptr;
  CommandRing<Heard, kRingMessages> ring;
  std::atomic<std::uint64_t> dropped{0};
  std::atomic<std::uint64_t> written{0};
  std::atomic<bool> stopping{false};
  std::thread writer;
  std::uint64_t lastTick = 0;
  std::uint32_t trackBytes = 0;
  bool closed = false;
  double endSeconds = 0.0;
  std::string failureText;
};
