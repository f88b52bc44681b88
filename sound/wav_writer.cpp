#include "sound/wav_writer.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

#include "core/output_file.h"

namespace {

constexpr auto kHeaderEvery = std::chrono::seconds(1);

void put16(unsigned char* at, std::uint32_t value) {
  at[0] = static_cast<unsigned char>(value);
  at[1] = static_cast<unsigned char>(value >> 8);
}

void put32(unsigned char* at, std::uint32_t value) {
  put16(at, value);
  put16(at + 2, value >> 16);
}

// Writes all of `size` bytes at `offset` (or at the file's end when it is
// negative); returns the bytes that reached the file before an error.
std::size_t writeAll(int fd, const unsigned char* bytes, std::size_t size, off_t offset, int& error) {
  std::size_t done = 0;
  error = 0;
  while (done < size) {
    const ssize_t n = offset < 0 ? ::write(fd, bytes + done, size - done)
                                 : pwrite(fd, bytes + done, size - done, offset + static_cast<off_t>(done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      error = n < 0 ? errno : ENOSPC;
      break;
    }
    done += static_cast<std::size_t>(n);
  }
  return done;
}

}  // namespace

// The samples are written as the machine holds them.
static_assert(sizeof(float) == 4, "32-bit float samples");

WavWriter::WavWriter(const std::string& name, unsigned int sampleRate) : fileName(name), rate(sampleRate) {
  std::string why;
  fd = openFileToWrite(name, why);
  if (fd < 0) throw std::runtime_error("cannot write the recording " + name + ": " + why);
  // The header as the sound library writes it for float stereo, its sizes 0.
  unsigned char header[kHeaderBytes] = {};
  std::memcpy(header, "RIFF", 4);
  put32(header + 4, kHeaderBytes - 8);
  std::memcpy(header + 8, "WAVEfmt ", 8);
  put32(header + 16, 40);                     // the fmt chunk's size
  put16(header + 20, 0xFFFE);                 // extensible
  put16(header + 22, kChannels);
  put32(header + 24, rate);
  put32(header + 28, rate * kChannels * 4);  // bytes a second
  put16(header + 32, kChannels * 4);         // bytes a frame
  put16(header + 34, 32);                    // bits a sample
  put16(header + 36, 22);                    // the extension's size
  put16(header + 38, 32);                    // valid bits
  // 40: the channel mask, 0 as the library leaves it; 44: the sub-format,
  // IEEE float.
  static const unsigned char kFloatGuid[16] = {0x03, 0x00, 0x00, 0x00, 0x00, 0x00, 0x10, 0x00,
                                               0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};
  std::memcpy(header + 44, kFloatGuid, sizeof kFloatGuid);
  std::memcpy(header + 60, "fact", 4);
  put32(header + 64, 4);
  std::memcpy(header + 72, "data", 4);
  int error = 0;
  if (writeAll(fd, header, sizeof header, -1, error) != sizeof header) {
    ::close(fd);
    fd = -1;
    throw std::runtime_error("cannot write the recording " + name + ": " + std::strerror(error));
  }
  headerTime = std::chrono::steady_clock::now();
}

WavWriter::~WavWriter() {
  if (fd < 0) return;
  updateHeader();
  ::close(fd);
}

void WavWriter::write(const float* interleaved, std::size_t count) {
  if (fd < 0) throw std::runtime_error("the file is closed");
  const std::size_t size = count * kChannels * sizeof(float);
  if (dataBytes + size > kMaxDataBytes) throw std::runtime_error("the file would pass the format's 4 GiB");
  int error = 0;
  const std::size_t done = writeAll(fd, reinterpret_cast<const unsigned char*>(interleaved), size, -1, error);
  dataBytes += done;
  if (error != 0) failed(error);
  const auto now = std::chrono::steady_clock::now();
  if (dataBytes - bytesInHeader >= std::uint64_t{rate} * kChannels * sizeof(float) || now - headerTime >= kHeaderEvery)
    updateHeader();
}

void WavWriter::close() {
  if (fd < 0) return;
  const std::uint64_t sizes = dataBytes;
  updateHeader();
  const bool headerTrue = bytesInHeader == sizes;
  const int closed = ::close(fd);
  const int error = errno;
  fd = -1;
  if (!headerTrue) throw std::runtime_error("cannot finish the header of " + fileName);
  if (closed != 0) throw std::runtime_error(std::strerror(error));
}

void WavWriter::updateHeader() {
  const auto data = static_cast<std::uint32_t>(dataBytes);
  unsigned char riff[4], frames[4], dataSize[4];
  put32(riff, data + (kHeaderBytes - 8));
  put32(frames, data / (kChannels * 4));
  put32(dataSize, data);
  int error = 0;
  headerTime = std::chrono::steady_clock::now();
  if (writeAll(fd, riff, 4, 4, error) == 4 && writeAll(fd, frames, 4, 68, error) == 4 &&
      writeAll(fd, dataSize, 4, 76, error) == 4)
    bytesInHeader = dataBytes;
}

void WavWriter::failed(int error) {
  // A frame cut in two is left out, so the file ends on the last whole one.
  const std::uint64_t whole = dataBytes / (kChannels * 4) * (kChannels * 4);
  if (whole != dataBytes && ftruncate(fd, static_cast<off_t>(kHeaderBytes + whole)) == 0) dataBytes = whole;
  updateHeader();
  throw std::runtime_error(std::strerror(error));
}
