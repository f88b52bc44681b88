/*
 * Builds a whole PNG in memory and then writes it to disk in one go. The pixels are first laid out
 * as rows with a filter byte each, then wrapped as a zlib stream, then framed as a chunk between
 * the header and end chunks. Both checksums are computed here.
 */
#include "tools/png_write.h"

#include <algorithm>
#include <cstdio>

namespace {

// Most significant byte first, the order PNG and zlib use: 13 becomes 00 00 00 0D.
void put32(std::vector<unsigned char>& out, std::uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<unsigned char>(v >> shift));
}

// The length counts the body alone, while the CRC covers the type and the body, hence the start
// taken after the length.
void chunk(std::vector<unsigned char>& out, const char type[4], const std::vector<unsigned char>& body) {
  put32(out, static_cast<std::uint32_t>(body.size()));
  const std::size_t start = out.size();
  out.insert(out.end(), type, type + 4);
  out.insert(out.end(), body.begin(), body.end());
  put32(out, crc32Of(out.data() + start, out.size() - start));
}

// zlib's wrapping of deflate's stored blocks: at most 65535 bytes a block.
std::vector<unsigned char> storedZlib(const std::vector<unsigned char>& raw) {
  std::vector<unsigned char> out = {0x78, 0x01};  // deflate, 32 K window, no preset dictionary
  std::size_t pos = 0;
  // Runs at least once, so that empty input still gets a final block. A 256-pixel icon has 262400
  // raw bytes: four full blocks and one of 260.
  do {
    const std::size_t n = std::min<std::size_t>(65535, raw.size() - pos);
    const bool last = pos + n == raw.size();
    out.push_back(last ? 1 : 0);
    out.push_back(static_cast<unsigned char>(n & 0xff));
    out.push_back(static_cast<unsigned char>(n >> 8));
    // A stored block gives its length low byte first, then the complement as a check: 9264 is 30
    // 24, then CF DB.
    out.push_back(static_cast<unsigned char>(~n & 0xff));
    out.push_back(static_cast<unsigned char>((~n >> 8) & 0xff));
    out.insert(out.end(), raw.begin() + static_cast<long>(pos), raw.begin() + static_cast<long>(pos + n));
    pos += n;
  } while (pos < raw.size());
  put32(out, adler32Of(raw.data(), raw.size()));
  return out;
}

}  // namespace

// Inverting on entry and exit lets a caller pass an earlier result as crc to continue over more
// data.
std::uint32_t crc32Of(const unsigned char* data, std::size_t size, std::uint32_t crc) {
  crc = ~crc;
  for (std::size_t i = 0; i < size; ++i) {
    crc ^= data[i];
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return ~crc;
}

std::uint32_t adler32Of(const unsigned char* data, std::size_t size) {
  std::uint32_t a = 1, b = 0;
  for (std::size_t i = 0; i < size; ++i) {
    a = (a + data[i]) % 65521;
    b = (b + a) % 65521;
  }
  return (b << 16) | a;
}

// rgba must hold at least width * height * 4 bytes; the row copies do not check.
std::vector<unsigned char> encodePngRgba(int width, int height, const std::vector<unsigned char>& rgba) {
  std::vector<unsigned char> out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  std::vector<unsigned char> header;
  put32(header, static_cast<std::uint32_t>(width));
  put32(header, static_cast<std::uint32_t>(height));
  header.insert(header.end(), {8, 6, 0, 0, 0});  // 8 bits, RGBA, deflate, no filter choice, no interlace
  chunk(out, "IHDR", header);

  // Each row starts with its filter type: 0, none.
  const std::size_t row = static_cast<std::size_t>(width) * 4;
  std::vector<unsigned char> raw;
  raw.reserve((row + 1) * static_cast<std::size_t>(height));
  for (int y = 0; y < height; ++y) {
    raw.push_back(0);
    const auto first = rgba.begin() + static_cast<long>(row * static_cast<std::size_t>(y));
    raw.insert(raw.end(), first, first + static_cast<long>(row));
  }
  chunk(out, "IDAT", storedZlib(raw));
  chunk(out, "IEND", {});
  return out;
}

bool writePngRgba(const std::string& path, int width, int height, const std::vector<unsigned char>& rgba) {
  const std::vector<unsigned char> bytes = encodePngRgba(width, height, rgba);
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) return false;
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  // fclose comes first so that the file is closed even after a short write, and its result catches
  // errors in flushing the buffer.
  return std::fclose(f) == 0 && written;
}
