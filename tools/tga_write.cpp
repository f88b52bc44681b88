/*
 * Turns RGBA pixels into the bytes of a TGA file and stores them. The encoder writes an 18-byte
 * header, then packs the rows one after another, so no packet spans two rows; each row alternates
 * as needed between run packets and raw packets, and every pixel is reordered to BGRA on its way
 * out. The whole file is built in memory before it is opened for writing.
 */
#include "tools/tga_write.h"

#include <cstdio>
#include <cstring>

namespace {

constexpr int kBytesPerPixel = 4;
constexpr int kMaxPacketPixels = 128;

void putPixelBgra(std::vector<unsigned char>& out, const unsigned char* rgba) {
  out.push_back(rgba[2]);
  out.push_back(rgba[1]);
  out.push_back(rgba[0]);
  out.push_back(rgba[3]);
}

bool samePixel(const unsigned char* a, const unsigned char* b) {
  return std::memcmp(a, b, kBytesPerPixel) == 0;
}

// Encodes one row: runs of two or more equal pixels become run packets, the
// pixels between them raw packets.
void encodeRow(std::vector<unsigned char>& out, const unsigned char* row, int width) {
  int x = 0;
  while (x < width) {
    int run = 1;
    while (x + run < width && run < kMaxPacketPixels &&
           samePixel(row + x * kBytesPerPixel, row + (x + run) * kBytesPerPixel)) {
      ++run;
    }
    if (run >= 2) {
      // The top bit marks a run and the low seven bits hold its length less one: 2 pixels give
      // 129, the limit of 128 gives 255.
      out.push_back(static_cast<unsigned char>(127 + run));
      putPixelBgra(out, row + x * kBytesPerPixel);
      x += run;
      continue;
    }
    // A raw packet ends where the next run of equal pixels begins.
    int raw = 1;
    // For pixels A B C C, B joins A because it differs from C, then the first C stops the packet
    // at two pixels. The row's last pixel has no successor to compare and is simply taken in.
    while (x + raw < width && raw < kMaxPacketPixels &&
           !(x + raw + 1 < width && samePixel(row + (x + raw) * kBytesPerPixel,
                                              row + (x + raw + 1) * kBytesPerPixel))) {
      ++raw;
    }
    out.push_back(static_cast<unsigned char>(raw - 1));
    for (int i = 0; i < raw; ++i) putPixelBgra(out, row + (x + i) * kBytesPerPixel);
    x += raw;
  }
}

}  // namespace

std::vector<unsigned char> encodeTgaRle32(int width, int height,
                                          const std::vector<unsigned char>& rgba) {
  std::vector<unsigned char> out(18, 0);
  out[2] = 10;  // run-length encoded true-colour
  // Sizes are stored low byte first, so 300 becomes 44, 1; each must fit in 16 bits.
  out[12] = static_cast<unsigned char>(width & 0xff);
  out[13] = static_cast<unsigned char>((width >> 8) & 0xff);
  out[14] = static_cast<unsigned char>(height & 0xff);
  out[15] = static_cast<unsigned char>((height >> 8) & 0xff);
  out[16] = 32;
  out[17] = 8;  // eight alpha bits, bottom-left origin
  for (int y = 0; y < height; ++y) {
    // The cast makes the offset a size_t product, which large images need. rgba must hold width *
    // height * 4 bytes.
    encodeRow(out, rgba.data() + static_cast<size_t>(y) * width * kBytesPerPixel, width);
  }
  return out;
}

bool writeTgaRle32(const std::string& path, int width, int height,
                   const std::vector<unsigned char>& rgba) {
  const std::vector<unsigned char> bytes = encodeTgaRle32(width, height, rgba);
  FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return false;
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  // The close comes first so that it happens even after a short write; buffered bytes may fail to
  // reach the disk just here.
  return std::fclose(file) == 0 && written;
}
