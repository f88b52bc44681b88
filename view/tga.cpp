#include "view/tga.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "core/failure.h"

namespace {

constexpr std::size_t kHeaderBytes = 18;
constexpr int kTypeUncompressed = 2;
constexpr int kTypeRunLength = 10;
constexpr std::uint64_t kMaxPacketPixels = 128;

// The low byte comes first: 0x2C 0x01 gives 44 + 256 = 300.
int readLe16(const unsigned char* p) { return p[0] | (p[1] << 8); }

// Run-length decoding. Packets are clipped at the end of the image; data
// that runs out before the image is full makes the file truncated.
bool decodeRunLength(const unsigned char* in, std::size_t inSize, unsigned char* out,
                     std::size_t outSize, std::size_t bpp) {
  std::size_t inPos = 0;
  std::size_t outPos = 0;
  while (outPos < outSize) {
    if (inPos >= inSize) return false;
    const unsigned header = in[inPos++];
    // Headers 0 to 127 announce header + 1 literal pixels: at 3 bytes per pixel, header 2 copies 9
    // bytes.
    if (header < 128) {
      const std::size_t wanted = (header + 1) * bpp;
      const std::size_t room = outSize - outPos;
      const std::size_t count = wanted < room ? wanted : room;
      // Tested after clipping, so literal bytes beyond the end of the image need not be present.
      if (inSize - inPos < count) return false;
      std::memcpy(out + outPos, in + inPos, count);
      inPos += count;
      outPos += count;
    } else {
      if (inSize - inPos < bpp) return false;
      const unsigned char* pixel = in + inPos;
      inPos += bpp;
      // From 128 up, one stored pixel is repeated header - 127 times, so 130 gives 3. outSize is a
      // whole number of pixels, so testing outPos before each copy keeps the last one inside the
      // buffer.
      for (unsigned i = 0; i < header - 127 && outPos < outSize; ++i) {
        std::memcpy(out + outPos, pixel, bpp);
        outPos += bpp;
      }
    }
  }
  return true;
}

}  // namespace

TgaResult decodeTga(const unsigned char* data, std::size_t size) {
  TgaResult result;
  // The status starts as Truncated, so a return that leaves it unset reports just that.
  if (size < kHeaderBytes) return result;  // Truncated

  const int idLength = data[0];
  const int type = data[2];
  if (type != kTypeUncompressed && type != kTypeRunLength) {
    result.status = TgaStatus::BadType;
    return result;
  }
  result.hasSize = true;
  result.width = readLe16(data + 12);
  result.height = readLe16(data + 14);
  result.bytesPerPixel = data[16] / 8;

  // The header check above keeps this subtraction from wrapping round, and this test does the same
  // for inSize below.
  if (size - kHeaderBytes < static_cast<std::size_t>(idLength)) return result;  // Truncated
  const unsigned char* in = data + kHeaderBytes + idLength;
  const std::size_t inSize = size - kHeaderBytes - idLength;

  if (result.bytesPerPixel != 3 && result.bytesPerPixel != 4) {
    result.status = TgaStatus::BadDepth;
    return result;
  }
  const std::uint64_t bpp = static_cast<std::uint64_t>(result.bytesPerPixel);
  // Widened before multiplying: two 16-bit sides can give over four billion pixels, more than a
  // 32-bit int holds.
  const std::uint64_t pixelCount = static_cast<std::uint64_t>(result.width) * result.height;
  const std::uint64_t outBytes = pixelCount * bpp;

  // Before allocating, make sure the data can possibly fill the image, so
  // that a short file claiming a huge image fails without a huge allocation.
  const std::uint64_t leastInput =
      type == kTypeUncompressed
          ? outBytes
          : (pixelCount + kMaxPacketPixels - 1) / kMaxPacketPixels * (1 + bpp);
  // A run packet covers up to 128 pixels in 1 + bpp bytes, so 200 pixels of 3 bytes need at least
  // 2 packets, 8 bytes. Passing does not prove run-length data complete; decodeRunLength still
  // checks as it reads.
  if (inSize < leastInput) return result;  // Truncated

  if (outBytes > SIZE_MAX) {
    result.status = TgaStatus::NoMemory;
    return result;
  }
  std::unique_ptr<unsigned char[]> pixels(new (std::nothrow) unsigned char[outBytes]);
  if (!pixels) {
    result.status = TgaStatus::NoMemory;
    return result;
  }

  if (type == kTypeUncompressed) {
    std::memcpy(pixels.get(), in, outBytes);
  } else if (!decodeRunLength(in, inSize, pixels.get(), outBytes, bpp)) {
    return result;  // Truncated
  }

  // The file stores blue first. Swapping bytes 0 and 2 leaves green, and alpha where there is one,
  // in place.
  for (std::size_t p = 0; p < outBytes; p += bpp) {
    const unsigned char blue = pixels[p];
    pixels[p] = pixels[p + 2];
    pixels[p + 2] = blue;
  }
  result.status = TgaStatus::Ok;
  result.pixels = std::move(pixels);
  result.pixelBytes = outBytes;
  return result;
}

namespace {

// A file the loader cannot use ends the piece with status 1, as every
// other file the piece cannot use does: a scene without its grass is a
// failure, never a success to a script that starts the piece.
[[noreturn]] void refuse(const std::string& line,
                         StartupError::Stream stream = StartupError::Stream::standardError) {
  throw StartupError(line + "\n", 1, stream);
}

// Reads the whole file; false on a read error.
bool readAll(FILE* file, std::vector<unsigned char>& bytes) {
  unsigned char chunk[65536];
  std::size_t got;
  while ((got = std::fread(chunk, 1, sizeof chunk, file)) > 0) {
    bytes.insert(bytes.end(), chunk, chunk + got);
  }
  // fread gives 0 both at the end of the file and on an error; only ferror tells them apart.
  return !std::ferror(file);
}

}  // namespace

unsigned char* rgb_tga(char* path, int* width, int* height) {
  int bytesPerPixel = 0;
  return rgb_tga(path, width, height, &bytesPerPixel);
}

unsigned char* rgb_tga(char* path, int* width, int* height, int* bytesPerPixel) {
  FILE* file = std::fopen(path, "rb");
  if (file == nullptr)
    refuse(std::string("Could not open the file: ") + path, StartupError::Stream::standardOutput);
  std::vector<unsigned char> bytes;
  const bool read = readAll(file, bytes);
  // Closed before the result is tested, since refuse throws and would leave the file open.
  std::fclose(file);
  if (!read) refuse(std::string("Could not read the file: ") + path);

  TgaResult image = decodeTga(bytes.data(), bytes.size());
  if (image.hasSize) {
    *width = image.width;
    *height = image.height;
  }
  const std::string name(path);
  switch (image.status) {
    case TgaStatus::Ok:
      *bytesPerPixel = image.bytesPerPixel;
      return image.pixels.release();
    // refuse never returns, so the failing cases cannot fall through into each other.
    case TgaStatus::Truncated:
      refuse("Truncated image file: " + name);
    case TgaStatus::BadType:
      refuse("Not a true-colour TGA image (type 2 or 10): " + name);
    case TgaStatus::BadDepth:
      refuse("Not a 24- or 32-bit TGA image: " + name);
    case TgaStatus::NoMemory:
      refuse("Not enough memory for the image " + name + ": " + std::to_string(image.width) + " x " +
             std::to_string(image.height));
  }
  refuse("Unreadable image file: " + name);
}
