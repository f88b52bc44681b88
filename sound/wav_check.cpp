#include "sound/wav_check.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

std::uint32_t le32(const unsigned char* p) {
  return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

}  // namespace

bool wavChunksFit(const unsigned char* data, std::size_t size) {
  if (size < 12 || std::memcmp(data, "RIFF", 4) != 0 || std::memcmp(data + 8, "WAVE", 4) != 0)
    return true;
  std::size_t pos = 12;
  while (pos + 8 <= size) {
    const std::uint64_t body = le32(data + pos + 4);
    if (pos + 8 + body > size) return false;
    if (std::memcmp(data + pos, "data", 4) == 0) return true;
    pos += 8 + body + (body & 1);  // chunks are padded to an even length
  }
  return true;
}

bool wavFileChunksFit(const char* path) {
  std::FILE* f = std::fopen(path, "rb");
  if (f == nullptr) return true;
  std::vector<unsigned char> bytes;
  unsigned char buffer[65536];
  std::size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) bytes.insert(bytes.end(), buffer, buffer + n);
  std::fclose(f);
  return wavChunksFit(bytes.data(), bytes.size());
}
