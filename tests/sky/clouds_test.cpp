// The cloud texture: hash noise, smoothing, octaves, cover filter, tiling.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "sky/clouds.h"

namespace {

TEST(CloudNoise, KnownValuesAndRepeatable) {
  // Pinned values catch a change in the hash, which would alter every cloud made from a given
  // seed.
  EXPECT_NEAR(Noise(0, 0, 0), -0.281791f, 5e-7);
  EXPECT_NEAR(Noise(1, 1, 0), 0.223725f, 5e-7);
  EXPECT_EQ(Noise(17, 3, 4999), Noise(17, 3, 4999));
  EXPECT_NE(Noise(17, 3, 4999), Noise(17, 3, 4998));
}

// Eleven seeds, 0 to 4990, over the 32 x 32 grid and the border cell on each side of it.
TEST(CloudNoise, StaysWithinMinusOneAndOne) {
  float lowest = 2.0f;
  float highest = -2.0f;
  for (int random = 0; random < 5000; random += 499) {
    for (int y = 0; y <= 33; ++y) {
      for (int x = 0; x <= 33; ++x) {
        const float v = Noise(x, y, random);
        lowest = std::min(lowest, v);
        highest = std::max(highest, v);
      }
    }
  }
  EXPECT_GE(lowest, -1.0f);
  EXPECT_LE(highest, 1.0f);
  // The hash spreads over the whole range, not a corner of it.
  EXPECT_LT(lowest, -0.9f);
  EXPECT_GT(highest, 0.9f);
}

// One input of the cover filter, the value it must become and the error allowed.
struct FilterCase {
  float in;
  float out;
  float tolerance;
};

TEST(CloudCover, FilterTable) {
  // The values follow 255 * (1 - 0.95^(in - 235)), and zero up to 235. An input of 255 is 20 over:
  // 0.95^20 is 0.3585, which gives 163.586.
  const FilterCase cases[] = {
      {0.0f, 0.0f, 0.0f},         {100.0f, 0.0f, 0.0f},   {235.0f, 0.0f, 0.0f},
      {236.0f, 12.75f, 1e-4f},    {255.0f, 163.586f, 1e-3f}, {300.0f, 245.910f, 1e-3f},
      {480.0f, 254.9999f, 1e-3f},
  };
  // The filter takes a bare pointer with no length, so the map has the full 256 x 256 cells though
  // only seven are checked.
  std::vector<float> map(65536, 0.0f);
  for (size_t i = 0; i < std::size(cases); ++i) map[i * 1000] = cases[i].in;
  ExpFilter(map.data());
  for (size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_NEAR(map[i * 1000], cases[i].out, cases[i].tolerance) << "input " << cases[i].in;
  }
}

// A 32 x 32 map whose value tells its row and column.
std::vector<float> labelledMap() {
  std::vector<float> map(1024);
  for (int r = 0; r < 32; ++r) {
    for (int c = 0; c < 32; ++c) map[r * 32 + c] = static_cast<float>(r * 100 + c);
  }
  return map;
}

TEST(CloudInterpolate, BilinearAndWrapping) {
  std::vector<float> map = labelledMap();
  EXPECT_FLOAT_EQ(Interpolate(3.0f, 5.0f, map.data()), 305.0f);  // first coordinate is the row
  // Halfway between rows 2 and 3 gives 250, and a quarter past column 3 adds 3.25.
  EXPECT_FLOAT_EQ(Interpolate(2.5f, 3.25f, map.data()), 253.25f);
  // Past the last cell the lookup runs on into the first.
  EXPECT_FLOAT_EQ(Interpolate(31.5f, 0.0f, map.data()), (3100.0f + 0.0f) / 2);
  EXPECT_FLOAT_EQ(Interpolate(0.0f, 31.5f, map.data()), (31.0f + 0.0f) / 2);
  // Both steps are exact in binary, so adding 32 or 64 loses no fraction and the results can be
  // compared for equality.
  for (float x = 0.0f; x < 40.0f; x += 0.375f) {
    for (float y = 0.0f; y < 40.0f; y += 0.625f) {
      const float here = Interpolate(x, y, map.data());
      ASSERT_EQ(here, Interpolate(x + 32.0f, y, map.data())) << x << "," << y;
      ASSERT_EQ(here, Interpolate(x, y + 64.0f, map.data())) << x << "," << y;
    }
  }
}

TEST(CloudBase, SmoothsHashNoiseWithWrappedBorder) {
  // Draws the number cloudInit will draw, then seeds again so that it gets the same one. This
  // holds only while cloudInit takes its noise seed from its first rand().
  std::srand(42);
  const int random = std::rand() % 5000;
  std::srand(42);
  cloudInit();
  auto t = [&](int x, int y) {
    // The grid of 32 with its border taken from the opposite side.
    const int wx = (x + 31) % 32 + 1;
    // Cells count from 1: 0 wraps to 32 and 33 wraps to 1.
    const int wy = (y + 31) % 32 + 1;
    return 128.0f + 128.0f * Noise(wx, wy, random);
  };
  // The four corners need the border on two sides at once; the last cell lies inside and needs
  // none.
  const int cells[][2] = {{1, 1}, {32, 32}, {1, 32}, {32, 1}, {7, 20}};
  for (const auto& cell : cells) {
    const int x = cell[0];
    const int y = cell[1];
    // The weights add up to one: 1/4 for the cell, 4/8 for its sides and 4/16 for its corners. So
    // the average cannot leave the 0 to 256 of the noise.
    const float expected = t(x, y) / 4 + (t(x + 1, y) + t(x - 1, y) + t(x, y + 1) + t(x, y - 1)) / 8 +
                           (t(x + 1, y + 1) + t(x + 1, y - 1) + t(x - 1, y + 1) + t(x - 1, y - 1)) / 16;
    // The map counts from 0 and x picks the row: cell (7, 20) is at 6 * 32 + 19 = 211.
    EXPECT_NEAR(map32[(x - 1) * 32 + (y - 1)], expected, 1e-3) << x << "," << y;
  }
  for (float v : map32) {
    ASSERT_GE(v, 0.0f);
    ASSERT_LE(v, 256.0f);
  }
}

// The whole generation once, with a fixed seed; the octave sums are kept
// from before the cover filter.
class CloudTexture : public ::testing::Test {
 protected:
  // The order matters: ExpFilter overwrites map256 in place, so the sums are copied before it, and
  // the texture is made after it. The tests then only read these maps, which lets them share one
  // generation.
  static void SetUpTestSuite() {
    std::srand(7);
    cloudInit();
    OverlapOctaves(map32, map256);
    sums_.assign(map256, map256 + 65536);
    ExpFilter(map256);
    cloudSetTexture(texture_);
  }
  // The texture holds plain char, which may be signed; without the cast a grey of 200 could read
  // as -56.
  static unsigned char texel(int row, int col) {
    return static_cast<unsigned char>(texture_[row][col][0]);
  }

  static std::vector<float> sums_;
  static char texture_[256][256][3];
};

std::vector<float> CloudTexture::sums_;
char CloudTexture::texture_[256][256][3];

TEST_F(CloudTexture, GreyTexelsFromTheFilteredIntensity) {
  int clear = 0;
  int cloud = 0;
  for (int i = 0; i < 256; ++i) {
    for (int j = 0; j < 256; ++j) {
      const unsigned char b = texel(i, j);
      ASSERT_EQ(texture_[i][j][1], texture_[i][j][0]);
      ASSERT_EQ(texture_[i][j][2], texture_[i][j][0]);
      // The intensity is cut, not rounded, so a value just under 255 gives 254.
      ASSERT_EQ(b, static_cast<int>(map256[i * 256 + j]));
      ASSERT_LE(b, 254);
      if (sums_[i * 256 + j] <= 235.0f) {
        ASSERT_EQ(b, 0) << i << "," << j;
        ++clear;
      } else {
        // A sum barely over 235 may filter to less than 1 and still give a texel of 0, so these
        // are counted, not asserted.
        cloud += b > 0;
      }
    }
  }
  // Both kinds must occur, or a texture all clear or all cloud would pass.
  EXPECT_GT(clear, 0);
  EXPECT_GT(cloud, 0);
}

// The four octaves read the base grid at scales 1/8, 1/4, 1/2 and 1 with weights 1, 1/2, 1/4 and
// 1/8. Interpolate takes the row first, so passing x first turns the texture's column into the
// grid's row.
TEST_F(CloudTexture, ColumnsOfTheTextureDriveTheRowsOfTheBaseGrid) {
  const int points[][2] = {{0, 0}, {3, 200}, {200, 3}, {255, 17}};
  for (const auto& p : points) {
    const int x = p[0];
    const int y = p[1];
    float sum = 0.0f;
    for (int octave = 0; octave < 4; ++octave) {
      const float s = 1.0f / static_cast<float>(1 << (3 - octave));
      sum += Interpolate(x * s, y * s, map32) / static_cast<float>(1 << octave);
    }
    // For the point (3, 200) this is cell 200 * 256 + 3, and its first octave reads the grid at
    // row 0.375, column 25.
    EXPECT_EQ(sums_[y * 256 + x], sum) << x << "," << y;
  }
}

TEST_F(CloudTexture, TilesWithoutSeams) {
  // One step past the last column or row lands exactly on the first.
  for (int k = 0; k < 256; ++k) {
    float pastColumn = 0.0f;
    float pastRow = 0.0f;
    for (int octave = 0; octave < 4; ++octave) {
      const float s = 1.0f / static_cast<float>(1 << (3 - octave));
      // 256 * s is 32, 64, 128 or 256, each a whole number of turns around the grid, so the lookup
      // returns to cell 0 exactly.
      pastColumn += Interpolate(256 * s, k * s, map32) / static_cast<float>(1 << octave);
      pastRow += Interpolate(k * s, 256 * s, map32) / static_cast<float>(1 << octave);
    }
    ASSERT_EQ(pastColumn, sums_[k * 256 + 0]) << "row " << k;
    ASSERT_EQ(pastRow, sums_[0 * 256 + k]) << "column " << k;
  }
  // So the steps across the seam are as small as those inside; between
  // unrelated texels they would be several times larger.
  double seam = 0.0;
  double inside = 0.0;
  for (int i = 0; i < 256; ++i) {
    seam += std::fabs(sums_[i * 256 + 255] - sums_[i * 256]) + std::fabs(sums_[255 * 256 + i] - sums_[i]);
    for (int j = 0; j < 255; ++j) {
      inside += std::fabs(sums_[i * 256 + j + 1] - sums_[i * 256 + j]) +
                std::fabs(sums_[(j + 1) * 256 + i] - sums_[j * 256 + i]);
    }
  }
  // Each side is divided by its number of steps along one direction, 256 across the seam and 256 *
  // 255 inside, so averages are compared, with a factor of two to spare.
  EXPECT_LT(seam / 256, 2 * inside / (256 * 255));
}

TEST_F(CloudTexture, SumsOfOctavesStayInRange) {
  const auto [lo, hi] = std::minmax_element(sums_.begin(), sums_.end());
  EXPECT_GE(*lo, 0.0f);
  // The weights add up to 1.875, and 1.875 * 256 is 480.
  EXPECT_LE(*hi, 480.0f);
}

}  // namespace
