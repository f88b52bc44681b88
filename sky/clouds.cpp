/*
 * Builds a tiling cloud picture in map256 from the small noise map in map32, both shared globals
 * that start as zeros. cloudInit() has to fill map32 before cloudLoopForever() sums and filters
 * it, and cloudSetTexture() then copies the result out. Randomness enters only in SetNoise(), so
 * further passes over the same map32 give the same picture.
 */
#include "sky/clouds.h"

#include <cmath>
#include <cstdint>

#include "core/scene_random.h"

float map32[1024];
float map256[65536];

namespace {

constexpr int kGrid = 32;
constexpr int kSize = 256;
constexpr float kCover = 20.0f;
constexpr float kSharpness = 0.95f;

}  // namespace

float Noise(int x, int y, int random) {
  // Unsigned arithmetic wraps like the two's-complement hash it stands for,
  // without signed overflow.
  std::uint32_t n = static_cast<std::uint32_t>(x) + 57u * static_cast<std::uint32_t>(y) +
                    131u * static_cast<std::uint32_t>(random);
  n = (n << 13) ^ n;
  const std::uint32_t m = (n * (n * n * 15731u + 789221u) + 1376312589u) & 0x7fffffffu;
  // The factor is minus 2 to the power -30, so m from 0 up to 2 to the power 31 runs from 1 down
  // to -1.
  return static_cast<float>(m) * -9.313225746154785e-10f + 1.0f;
}

void SetNoise(float* map) {
  const int random = sceneRandom() % 5000;
  float t[kGrid + 2][kGrid + 2];
  for (int y = 1; y <= kGrid; ++y) {
    for (int x = 1; x <= kGrid; ++x) {
      t[x][y] = 128.0f + 128.0f * Noise(x, y, random);
    }
  }
  // A border copied from the opposite side makes the smoothing wrap.
  for (int n = 1; n <= kGrid; ++n) {
    t[0][n] = t[kGrid][n];
    t[kGrid + 1][n] = t[1][n];
    t[n][0] = t[n][kGrid];
    t[n][kGrid + 1] = t[n][1];
  }
  t[0][0] = t[kGrid][kGrid];
  t[kGrid + 1][kGrid + 1] = t[1][1];
  t[0][kGrid + 1] = t[kGrid][1];
  t[kGrid + 1][0] = t[1][kGrid];

  for (int y = 1; y <= kGrid; ++y) {
    for (int x = 1; x <= kGrid; ++x) {
      // The weights are a quarter for the centre, a half for the four sides and a quarter for the
      // four corners. They add up to 1, so the smoothed values keep the range of t.
      const float centre = t[x][y] / 4;
      const float sides = (t[x + 1][y] + t[x - 1][y] + t[x][y + 1] + t[x][y - 1]) / 8;
      const float corners =
          (t[x + 1][y + 1] + t[x + 1][y - 1] + t[x - 1][y + 1] + t[x - 1][y - 1]) / 16;
      map[(x - 1) * kGrid + (y - 1)] = centre + sides + corners;
    }
  }
}

float Interpolate(float x, float y, float* map) {
  const int xi = static_cast<int>(x);
  const int yi = static_cast<int>(y);
  const float fx = x - xi;
  const float fy = y - yi;
  // Masking keeps every index inside the map even for a negative argument;
  // for the non-negative ones it is the same as mod 32.
  const int x0 = xi & (kGrid - 1);
  const int x1 = (xi + 1) & (kGrid - 1);
  const int y0 = yi & (kGrid - 1);
  const int y1 = (yi + 1) & (kGrid - 1);
  const float bottom = map[x0 * kGrid + y0] + fx * (map[x1 * kGrid + y0] - map[x0 * kGrid + y0]);
  const float top = map[x0 * kGrid + y1] + fx * (map[x1 * kGrid + y1] - map[x0 * kGrid + y1]);
  return bottom + fy * (top - bottom);
}

void OverlapOctaves(float* map32, float* map256) {
  // The octaves are added on, so a new pass must first drop the filtered values of the last one.
  for (int i = 0; i < kSize * kSize; ++i) map256[i] = 0.0f;
  for (int octave = 0; octave < 4; ++octave) {
    // Octave 0 steps by 1/8 and stretches the 32 cells over all 256 texels; octave 3 steps by 1
    // and repeats them 8 times. The weights 1, 1/2, 1/4 and 1/8 let a sum reach 480, which
    // ExpFilter() brings back below 255.
    const float scale = 1.0f / static_cast<float>(1 << (3 - octave));
    const float weight = static_cast<float>(1 << octave);
    for (int x = 0; x < kSize; ++x) {
      for (int y = 0; y < kSize; ++y) {
        map256[y * kSize + x] += Interpolate(x * scale, y * scale, map32) / weight;
      }
    }
  }
}

void ExpFilter(float* map) {
  for (int i = 0; i < kSize * kSize; ++i) {
    // A sum of 255 has an excess of 20: 0.95 to that power is about 0.36, which gives about 164.
    // No excess gives exactly 0.
    float excess = map[i] - (255.0f - kCover);
    if (excess < 0.0f) excess = 0.0f;
    const double fade = std::pow(static_cast<double>(kSharpness), static_cast<double>(excess));
    map[i] = 255.0f - 255.0f * static_cast<float>(fade);
  }
}

void cloudInit() { SetNoise(map32); }

void cloudLoopForever() {
  OverlapOctaves(map32, map256);
  ExpFilter(map256);
}

void cloudSetTexture(char (*texture)[256][3]) {
  for (int i = 0; i < kSize; ++i) {
    for (int j = 0; j < kSize; ++j) {
      // Going through int keeps the byte for values above 127, which a signed char cannot hold
      // directly. The filtered range of 0 to 255 is relied on here.
      const char b = static_cast<char>(static_cast<int>(map256[i * kSize + j]));
      texture[i][j][0] = b;
      texture[i][j][1] = b;
      texture[i][j][2] = b;
    }
  }
}
