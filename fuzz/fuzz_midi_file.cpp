// The MIDI file reader that the live piece and the render use, on arbitrary
// bytes: it never crashes, throws or reads out of bounds, and what it
// accepts is a schedule the player can trust: channel messages of their
// own length, in time order, at finite times within the song's length.
#include <sys/mman.h>
#include <unistd.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "midi/file_player.h"

namespace {

// The reader takes a path: the input is written to a file in memory, named
// by its descriptor, so no disk is touched however many inputs come.
int memoryFile() {
  static const int fd = memfd_create("fuzz_midi_file", 0);
  if (fd < 0) std::abort();
  return fd;
}

unsigned channelMessageLength(unsigned char status) {
  const unsigned kind = status & 0xF0;
  return kind == 0xC0 || kind == 0xD0 ? 2 : 3;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const int fd = memoryFile();
  if (ftruncate(fd, 0) != 0 || pwrite(fd, data, size, 0) != static_cast<ssize_t>(size)) std::abort();
  const std::string path = "/proc/self/fd/" + std::to_string(fd);

  MidiSchedule schedule;
  std::string error;
  if (!readMidiSchedule(path, schedule, error)) {
    if (error.empty() || error.find('\n') != std::string::npos || !schedule.messages.empty()) std::abort();
    return 0;
  }
  if (!std::isfinite(schedule.length) || schedule.length < 0.0) std::abort();
  double previous = 0.0;
  for (const ScheduledMessage& m : schedule.messages) {
    if (!std::isfinite(m.seconds) || m.seconds < previous || m.seconds > schedule.length + 1e-6) std::abort();
    previous = m.seconds;
    if (m.bytes.empty() || m.bytes[0] < 0x80 || m.bytes[0] >= 0xF0) std::abort();
    if (m.bytes.size() != channelMessageLength(m.bytes[0])) std::abort();
  }
  return 0;
}
