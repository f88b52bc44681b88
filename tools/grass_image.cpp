#include "tools/grass_image.h"

#include <algorithm>
#include <cmath>

#include "tools/fixed_random.h"

namespace {

constexpr int kBlades = 90;

struct Rgba {
  double r, g, b, a;
};

// Lays a colour with coverage alpha over what the pixel holds.
void composite(Rgba& dst, double r, double g, double b, double alpha) {
  const double outA = alpha + dst.a * (1.0 - alpha);
  if (outA <= 0.0) return;
  const double keep = dst.a * (1.0 - alpha);
  dst.r = (r * alpha + dst.r * keep) / outA;
  dst.g = (g * alpha + dst.g * keep) / outA;
  dst.b = (b * alpha + dst.b * keep) / outA;
  dst.a = outA;
}

unsigned char toByte(double v) {
  return static_cast<unsigned char>(std::lround(std::clamp(v, 0.0, 1.0) * 255.0));
}

}  // namespace

std::vector<unsigned char> drawGrassBlades(unsigned seed) {
  FixedRandom uniform(seed);
  // Transparent texels keep a dark green so that linear filtering at the
  // edges of a blade does not pull in black.
  std::vector<Rgba> image(static_cast<size_t>(kGrassSize) * kGrassSize, Rgba{0.16, 0.30, 0.10, 0.0});

  for (int blade = 0; blade < kBlades; ++blade) {
    const double rootX = uniform(0.0, kGrassSize);
    const double height = uniform(0.35, 0.95) * kGrassSize;
    const double lean = uniform(-0.35, 0.35) * height;
    const double baseHalfWidth = uniform(1.2, 3.2);
    const double green = uniform(0.45, 0.75);
    const double red = green * uniform(0.25, 0.55);
    const double blue = green * uniform(0.10, 0.30);

    for (int y = 0; y < static_cast<int>(height); ++y) {
      const double t = (y + 0.5) / height;
      const double centre = rootX + lean * t * t;
      const double halfWidth = baseHalfWidth * std::pow(1.0 - t, 0.8);
      // Darker at the root, lighter toward the tip.
      const double shade = 0.6 + 0.5 * t;
      const int left = static_cast<int>(std::floor(centre - halfWidth - 1.0));
      const int right = static_cast<int>(std::ceil(centre + halfWidth + 1.0));
      for (int x = left; x <= right; ++x) {
        const double coverage = std::clamp(halfWidth + 0.5 - std::fabs(x + 0.5 - centre), 0.0, 1.0);
        if (coverage <= 0.0) continue;
        // Blades wrap across the sides so the image tiles sideways.
        const int column = ((x % kGrassSize) + kGrassSize) % kGrassSize;
        composite(image[static_cast<size_t>(y) * kGrassSize + column], red * shade, green * shade,
                  blue * shade, coverage);
      }
    }
  }

  std::vector<unsigned char> rgba;
  rgba.reserve(image.size() * 4);
  for (const Rgba& p : image) {
    rgba.push_back(toByte(p.r));
    rgba.push_back(toByte(p.g));
    rgba.push_back(toByte(p.b));
    rgba.push_back(toByte(p.a));
  }
  return rgba;
}
