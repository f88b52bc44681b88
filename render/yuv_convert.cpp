/*
 * Converts bottom-up RGBA rows into top-down film rows, either as planar 4:2:0 or as packed RGB.
 * The whole-picture functions call the row-range ones with the full height, so both take the same
 * path. A row-range call writes only the output belonging to its rows and keeps no state, which
 * lets several threads fill one frame.
 */
#include "render/yuv_convert.h"

#include <cstdint>

namespace {

// BT.709's weights, scaled to the limited range and to 16 bits of
// fraction: luma 219/255 of the full range, chroma 224/255. Each chroma's
// weights add up to 0, so grey has none.
constexpr std::int32_t kLumaR = 11966, kLumaG = 40254, kLumaB = 4064;
constexpr std::int32_t kBlueR = -6596, kBlueG = -22189, kBlueB = 28785;
constexpr std::int32_t kRedR = 28785, kRedG = -26145, kRedB = -2640;
constexpr std::int32_t kHalf = 1 << 15;

// Adds half for rounding and the offset 16 before the shift. White gives 56284 * 255 + 32768 +
// 1048576 = 15433764, which shifts down to 235; black gives 16.
inline unsigned char luma(const unsigned char* p) {
  return static_cast<unsigned char>((kLumaR * p[0] + kLumaG * p[1] + kLumaB * p[2] + kHalf + (16 << 16)) >> 16);
}

}  // namespace

std::size_t yuv420Bytes(int width, int height) {
  const std::size_t luma = static_cast<std::size_t>(width) * height;
  return luma + luma / 2;
}

void rgbaToYuv420(const unsigned char* rgba, int width, int height, unsigned char* yuv) {
  rgbaToYuv420Rows(rgba, width, height, yuv, 0, height);
}

void rgbaToYuv420Rows(const unsigned char* rgba, int width, int height, unsigned char* yuv, int first, int last) {
  const std::size_t stride = static_cast<std::size_t>(width) * 4;
  const int chromaWidth = width / 2;
  unsigned char* lumaPlane = yuv;
  unsigned char* blue = yuv + static_cast<std::size_t>(width) * height;
  // The planes lie end to end: at 1920 x 1080 blue starts at byte 2073600 and red 518400 bytes
  // later.
  unsigned char* red = blue + static_cast<std::size_t>(chromaWidth) * (height / 2);
  for (int row = first; row < last; row += 2) {
    // The film's rows row and row + 1, from the top: GL's from the bottom.
    const unsigned char* upper = rgba + static_cast<std::size_t>(height - 1 - row) * stride;
    // One row down in the film is one stride back in memory: with height 4, film rows 0 and 1 are
    // source rows 3 and 2.
    const unsigned char* lower = upper - stride;
    unsigned char* lumaUpper = lumaPlane + static_cast<std::size_t>(row) * width;
    unsigned char* lumaLower = lumaUpper + width;
    for (int x = 0; x < width; ++x) {
      lumaUpper[x] = luma(upper + 4 * x);
      lumaLower[x] = luma(lower + 4 * x);
    }
    unsigned char* blueRow = blue + static_cast<std::size_t>(row / 2) * chromaWidth;
    unsigned char* redRow = red + static_cast<std::size_t>(row / 2) * chromaWidth;
    for (int x = 0; x < chromaWidth; ++x) {
      // Eight bytes are two RGBA pixels, so a[0] and a[4] are the reds of neighbours.
      const unsigned char* a = upper + 8 * x;
      const unsigned char* b = lower + 8 * x;
      // The four pixels' sums, 0 to 1020: two more bits of fraction.
      const std::int32_t r = a[0] + a[4] + b[0] + b[4];
      const std::int32_t g = a[1] + a[5] + b[1] + b[5];
      const std::int32_t bl = a[2] + a[6] + b[2] + b[6];
      // The 128 offset keeps the sum positive before the shift, so negative weights do no harm.
      // Four pure blue pixels give 28785 * 1020 + 131072 + 33554432 = 63046204, which shifts down
      // to 240; pure yellow gives 16, and grey 128.
      blueRow[x] = static_cast<unsigned char>((kBlueR * r + kBlueG * g + kBlueB * bl + (1 << 17) + (128 << 18)) >> 18);
      redRow[x] = static_cast<unsigned char>((kRedR * r + kRedG * g + kRedB * bl + (1 << 17) + (128 << 18)) >> 18);
    }
  }
}

std::size_t rgb24Bytes(int width, int height) { return static_cast<std::size_t>(width) * height * 3; }

void rgbaToRgb24(const unsigned char* rgba, int width, int height, unsigned char* rgb) {
  rgbaToRgb24Rows(rgba, width, height, rgb, 0, height);
}

// Each row stands alone here, so `first` and `last` need not be even as they must for chroma.
void rgbaToRgb24Rows(const unsigned char* rgba, int width, int height, unsigned char* rgb, int first, int last) {
  const std::size_t stride = static_cast<std::size_t>(width) * 4;
  for (int row = first; row < last; ++row) {
    const unsigned char* from = rgba + static_cast<std::size_t>(height - 1 - row) * stride;
    unsigned char* to = rgb + static_cast<std::size_t>(row) * width * 3;
    for (int x = 0; x < width; ++x) {
      to[3 * x] = from[4 * x];
      to[3 * x + 1] = from[4 * x + 1];
      to[3 * x + 2] = from[4 * x + 2];
    }
  }
}
