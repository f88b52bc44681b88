#include "midi/take_recorder.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstring>
#include <stdexcept>

#include "core/output_file.h"

namespace {

// Between the writer's looks at the ring: small against the ring's length.
constexpr auto kWriterPause = std::chrono::milliseconds(20);

// The header, and the track's start: its length (at byte 18, kept true as
// the take grows) and a tempo of 500000 microseconds a quarter at tick 0.
constexpr unsigned char kHeader[] = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1,
                                     TakeRecorder::kTicksPerQuarter >> 8,
                                     TakeRecorder::kTicksPerQuarter & 0xFF,
                                     'M', 'T', 'r', 'k', 0, 0, 0, 0};
constexpr long kTrackLengthAt = 18;
constexpr unsigned char kTempo[] = {0x00, 0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20};
constexpr unsigned char kEndOfTrack[] = {0xFF, 0x2F, 0x00};

// A delta time as the file writes it: seven bits a byte, most significant
// first, every byte but the last with its top bit set.
std::size_t variableLength(std::uint64_t value, unsigned char (&out)[10]) {
  unsigned char reversed[10];
  std::size_t n = 0;
  do {
    reversed[n++] = static_cast<unsigned char>(value & 0x7F);
    value >>= 7;
  } while (value != 0 && n < sizeof reversed);
  for (std::size_t i = 0; i < n; ++i)
    out[i] = static_cast<unsigned char>(reversed[n - 1 - i] | (i + 1 < n ? 0x80 : 0));
  return n;
}

}  // namespace

TakeRecorder::TakeRecorder(const std::string& name, Clock& takeClock)
    : path(name), clock(takeClock), origin(takeClock.now()) {
  std::string why;
  const int fd = openFileToWrite(path, why);
  if (fd >= 0) {
    file = fdopen(fd, "wb");
    if (file == nullptr) {
      why = std::strerror(errno);
      ::close(fd);
    }
  }
  if (file == nullptr) throw std::runtime_error("cannot write the MIDI take " + path + ": " + why);
  put(kHeader, sizeof kHeader);
  put(kTempo, sizeof kTempo);
  keepReadable();
}

TakeRecorder::~TakeRecorder() { stop(); }

void TakeRecorder::hear(const std::vector<unsigned char>& message) {
  const double seconds = clock.now() - origin;
  forEachChannelMessage(message, [&](const unsigned char* bytes, std::size_t size) {
    Heard heard{seconds, {0, 0, 0}, static_cast<unsigned char>(size)};
    std::memcpy(heard.bytes, bytes, size);
    if (!ring.push(heard)) dropped.fetch_add(1, std::memory_order_relaxed);
  });
}

std::size_t TakeRecorder::drain() {
  std::size_t count = 0;
  Heard heard;
  while (ring.pop(heard)) {
    putEvent(heard.seconds, heard.bytes, heard.size);
    ++count;
  }
  written.fetch_add(count);
  if (count > 0) keepReadable();
  return count;
}

void TakeRecorder::keepReadable() {
  // An end of track after what is there, and the track's length counting
  // it, both on the disk; the next message is written over the end.
  constexpr unsigned char kEndNow[] = {0x00, 0xFF, 0x2F, 0x00};
  put(kEndNow, sizeof kEndNow);
  putTrackLength(trackBytes + sizeof kTempo + sizeof kEndNow);
  if (failureText.empty() && std::fseek(file, -static_cast<long>(sizeof kEndNow), SEEK_END) != 0)
    failureText = std::strerror(errno);
  if (failureText.empty() && std::fflush(file) != 0) failureText = std::strerror(errno);
}

void TakeRecorder::putTrackLength(std::uint32_t length) {
  const unsigned char bytes[4] = {static_cast<unsigned char>(length >> 24),
                                  static_cast<unsigned char>(length >> 16),
                                  static_cast<unsigned char>(length >> 8),
                                  static_cast<unsigned char>(length)};
  if (failureText.empty() && std::fseek(file, kTrackLengthAt, SEEK_SET) != 0)
    failureText = std::strerror(errno);
  put(bytes, sizeof bytes);
}

void TakeRecorder::put(const void* bytes, std::size_t size) {
  if (!failureText.empty()) return;
  if (std::fwrite(bytes, 1, size, file) != size) failureText = std::strerror(errno);
}

void TakeRecorder::putEvent(double seconds, const unsigned char* bytes, std::size_t size) {
  // The clock never runs back, but a message stamped before the take began
  // would: it goes at the start.
  const long long ticks = std::llround(std::fmax(seconds, 0.0) * kTicksPerSecond);
  const std::uint64_t tick = std::max<std::uint64_t>(static_cast<std::uint64_t>(ticks), lastTick);
  unsigned char delta[10];
  const std::size_t n = variableLength(tick - lastTick, delta);
  lastTick = tick;
  put(delta, n);
  put(bytes, size);
  trackBytes += static_cast<std::uint32_t>(n + size);
}

void TakeRecorder::start() { writer = std::thread(&TakeRecorder::writerLoop, this); }

void TakeRecorder::writerLoop() {
  while (!stopping.load(std::memory_order_acquire)) {
    drain();
    std::this_thread::sleep_for(kWriterPause);
  }
}

void TakeRecorder::stop() {
  if (closed) return;
  closed = true;
  stopping.store(true, std::memory_order_release);
  if (writer.joinable()) writer.join();
  drain();
  finish();
}

void TakeRecorder::finish() {
  endSeconds = clock.now() - origin;
  putEvent(endSeconds, kEndOfTrack, sizeof kEndOfTrack);
  // The tempo event is part of the track.
  putTrackLength(trackBytes + sizeof kTempo);
  if (std::fclose(file) != 0 && failureText.empty()) failureText = std::strerror(errno);
  file = nullptr;
}
