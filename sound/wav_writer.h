// A WAV file of 32-bit float stereo frames that every reader opens whole at
// every moment, not only once it is closed.
//
// The header is the one the sound library's FileWvOut writes for float
// stereo (the extensible format, a fact chunk, the data from byte 80), with
// the RIFF size RIFF wants, so a file that ends normally is byte for byte
// what the piece wrote before it had a writer of its own. The sizes in it
// (RIFF at 4, the fact chunk's frame count at 68, the data's at 76) are
// brought up to date as the file grows: after every second of sound
// written and every second of time, on the thread that writes (the
// recorder's writer, never the audio thread), once more when a write fails
// (with the whole frames that reached the file) and at the end. A process
// killed, a full disk or a lost window leaves a file that reads short by at
// most a second.
//
// The samples go straight to the file with no buffer of this program's:
// what write() was given is in the system's hands when it returns.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>

class WavWriter {
 public:
  static constexpr unsigned int kChannels = 2;
  static constexpr std::uint32_t kHeaderBytes = 80;
  // The most sample bytes the format's 32-bit sizes hold, in whole frames:
  // the RIFF size is the data's plus 72.
  static constexpr std::uint64_t kMaxDataBytes = (0xFFFFFFFFull - (kHeaderBytes - 8)) / 8 * 8;

  // Creates (or empties) the regular file `name`; refuses a name that is
  // anything else (a folder, a device, a FIFO, a symbolic link). Throws
  // std::runtime_error with one line naming the file.
  WavWriter(const std::string& name, unsigned int rate);
  // Closes a file close() was not called for, saying nothing.
  ~WavWriter();
  WavWriter(const WavWriter&) = delete;
  WavWriter& operator=(const WavWriter&) = delete;

  // Appends interleaved frames. A failed write throws std::runtime_error
  // (the system's words), the header first made true to what is there.
  void write(const float* interleaved, std::size_t frames);
  // The sizes written one last time and the file closed; throws as write().
  void close();

  std::uint64_t frames() const { return dataBytes / (4 * kChannels); }
  std::uint64_t bytes() const { return dataBytes; }
  const std::string& name() const { return fileName; }

 private:
  void updateHeader();
  [[noreturn]] void failed(int error);

  std::string fileName;
  unsigned int rate;
  int fd = -1;
  std::uint64_t dataBytes = 0;
  std::uint64_t bytesInHeader = 0;
  std::chrono::steady_clock::time_point headerTime;
};
