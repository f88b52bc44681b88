#include "sound/wav_check.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

namespace {

std::uint32_t le32(const unsigned char* p) {
  return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

// The chunk walk over any source that can read n bytes at a position.
template <typename ReadAt>
bool chunksFit(std::uint64_t size, ReadAt readAt) {
  unsigned char head[12];
  if (size < 12 || !readAt(0, head, 12) || std::memcmp(head, "RIFF", 4) != 0 ||
      std::memcmp(head + 8, "WAVE", 4) != 0)
    return true;
  std::uint64_t pos = 12;
  while (pos + 8 <= size) {
    unsigned char chunk[8];
    if (!readAt(pos, chunk, 8)) return true;
    const std::uint64_t body = le32(chunk + 4);
    if (pos + 8 + body > size) return false;
    if (std::memcmp(chunk, "data", 4) == 0) return true;
    pos += 8 + body + (body & 1);  // chunks are padded to an even length
  }
  return true;
}

// Reads through a window of the file, so that a file of many small chunks
// costs a read per window, not one per chunk.
class WindowedFile {
 public:
  explicit WindowedFile(int fd) : fd(fd) {}
  bool operator()(std::uint64_t pos, unsigned char* out, std::size_t n) {
    if (pos < start || pos + n > start + held) {
      const ssize_t got = pread(fd, window, sizeof window, static_cast<off_t>(pos));
      if (got < 0) return false;
      start = pos;
      held = static_cast<std::size_t>(got);
      if (n > held) return false;
    }
    std::memcpy(out, window + (pos - start), n);
    return true;
  }

 private:
  int fd;
  unsigned char window[65536];
  std::uint64_t start = 0;
  std::size_t held = 0;
};

SoundFileCheck fromStat(const struct stat& st) {
  SoundFileCheck check;
  if (!S_ISREG(st.st_mode)) {
    check.verdict = SoundFileCheck::kNotRegular;
    return check;
  }
  check.size = static_cast<std::uint64_t>(st.st_size);
  if (check.size > kMaxSoundFileBytes) check.verdict = SoundFileCheck::kTooLarge;
  return check;
}

}  // namespace

bool wavChunksFit(const unsigned char* data, std::size_t size) {
  return chunksFit(size, [&](std::uint64_t pos, unsigned char* out, std::size_t n) {
    if (pos + n > size) return false;
    std::memcpy(out, data + pos, n);
    return true;
  });
}

SoundFileCheck checkSoundFile(const char* path) {
  // Looked at before it is opened: opening a device or a pipe can itself
  // wait or act.
  struct stat st;
  if (stat(path, &st) != 0) return SoundFileCheck();
  SoundFileCheck check = fromStat(st);
  if (check.verdict != SoundFileCheck::kPasses) return check;

  const int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return SoundFileCheck();
  // The name may have been given to something else in between.
  if (fstat(fd, &st) == 0) {
    check = fromStat(st);
    if (check.verdict == SoundFileCheck::kPasses) {
      WindowedFile file(fd);
      if (!chunksFit(check.size, file)) check.verdict = SoundFileCheck::kChunkPastEnd;
    }
  }
  close(fd);
  return check;
}

std::string soundFileRefusal(const char* path, const SoundFileCheck& check) {
  const std::string file(path);
  switch (check.verdict) {
    case SoundFileCheck::kPasses:
      return "";
    case SoundFileCheck::kNotRegular:
      return "Sound file is not a regular file: " + file;
    case SoundFileCheck::kTooLarge:
      return "Sound file too large: " + file + " (" + std::to_string(check.size) + " bytes, at most " +
             std::to_string(kMaxSoundFileBytes) + ")";
    case SoundFileCheck::kChunkPastEnd:
      return "Damaged sound file: " + file + " (a chunk runs past its end)";
  }
  return "";
}
