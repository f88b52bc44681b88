// The TGA decoder on arbitrary bytes: it never reads or writes outside the
// input or its pixel buffer, and a decoded image is exactly as large as
// its header says.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "view/tga.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const TgaResult r = decodeTga(data, size);
  if (r.status != TgaStatus::Ok) {
    if (r.pixels != nullptr || r.pixelBytes != 0) std::abort();
    return 0;
  }
  if (!r.hasSize || (r.bytesPerPixel != 3 && r.bytesPerPixel != 4)) std::abort();
  const std::size_t expected = static_cast<std::size_t>(r.width) * r.height * r.bytesPerPixel;
  if (r.pixelBytes != expected) std::abort();
  if (r.pixels == nullptr) std::abort();
  // Reading every byte puts the whole buffer through the address checks.
  unsigned sum = 0;
  for (std::size_t i = 0; i < r.pixelBytes; ++i) sum += r.pixels[i];
  volatile unsigned sink = sum;
  (void)sink;
  return 0;
}
