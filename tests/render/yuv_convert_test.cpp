// The film's colours: BT.709 in the limited range, the rows turned upright,
// each chroma the average of its four pixels.
#include "render/yuv_convert.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

namespace {

using Rgb = std::array<unsigned char, 3>;
using Yuv = std::array<int, 3>;

// A picture of one colour, 4 x 2.
Yuv convertOne(const Rgb& c) {
  std::vector<unsigned char> rgba;
  for (int i = 0; i < 8; ++i) rgba.insert(rgba.end(), {c[0], c[1], c[2], 255});
  std::vector<unsigned char> yuv(yuv420Bytes(4, 2));
  rgbaToYuv420(rgba.data(), 4, 2, yuv.data());
  for (int i = 0; i < 8; ++i) EXPECT_EQ(yuv[i], yuv[0]);
  EXPECT_EQ(yuv[8], yuv[9]);
  EXPECT_EQ(yuv[10], yuv[11]);
  return {yuv[0], yuv[8], yuv[10]};
}

TEST(YuvConvert, ColoursAreBt709InTheLimitedRange) {
  struct Case {
    Rgb rgb;
    Yuv yuv;
  };
  const Case cases[] = {
      {{255, 255, 255}, {235, 128, 128}}, {{0, 0, 0}, {16, 128, 128}},
      {{128, 128, 128}, {126, 128, 128}}, {{255, 0, 0}, {63, 102, 240}},
      {{0, 255, 0}, {173, 42, 26}},       {{0, 0, 255}, {32, 240, 118}},
      // The sky's clear colour (0.5, 0.69, 0.99).
      {{128, 176, 252}, {163, 166, 104}},
  };
  for (const Case& c : cases) {
    const Yuv got = convertOne(c.rgb);
    EXPECT_EQ(got, c.yuv) << int(c.rgb[0]) << "," << int(c.rgb[1]) << "," << int(c.rgb[2]);
  }
}

TEST(YuvConvert, RowsComeUprightAndChromaAveragesItsFourPixels) {
  // 4 x 4, GL's rows from the bottom: two black rows under two white ones,
  // and in the top pair a red pixel beside three white ones.
  const int w = 4, h = 4;
  std::vector<unsigned char> rgba(w * h * 4, 0);
  for (int i = 0; i < w * h; ++i) rgba[i * 4 + 3] = 255;
  for (int y = 2; y < 4; ++y)
    for (int x = 0; x < w; ++x)
      for (int c = 0; c < 3; ++c) rgba[(y * w + x) * 4 + c] = 255;
  rgba[(3 * w + 0) * 4 + 1] = 0;  // the film's first pixel: red
  rgba[(3 * w + 0) * 4 + 2] = 0;
  std::vector<unsigned char> yuv(yuv420Bytes(w, h));
  rgbaToYuv420(rgba.data(), w, h, yuv.data());
  EXPECT_EQ(yuv[0], 63) << "the top-left pixel is red";
  for (int i = 1; i < 8; ++i) EXPECT_EQ(yuv[i], 235) << "the top rows are white";
  for (int i = 8; i < 16; ++i) EXPECT_EQ(yuv[i], 16) << "the bottom rows are black";
  // Blue chroma: the top-left block holds one red pixel and three white.
  const unsigned char* blue = &yuv[16];
  const unsigned char* red = &yuv[20];
  EXPECT_EQ(blue[0], (3 * 128 + 102) / 4 + 1);  // (128 * 3 + 102.3) / 4, rounded
  EXPECT_EQ(red[0], (3 * 128 + 240) / 4);
  EXPECT_EQ(blue[1], 128);
  EXPECT_EQ(blue[2], 128);
  EXPECT_EQ(red[3], 128);
}

TEST(YuvConvert, TheRgbComesUprightAsItIsWithoutAlpha) {
  const int w = 3, h = 2;
  std::vector<unsigned char> rgba(w * h * 4);
  for (std::size_t i = 0; i < rgba.size(); ++i) rgba[i] = static_cast<unsigned char>(i * 11 + 1);
  std::vector<unsigned char> rgb(rgb24Bytes(w, h));
  rgbaToRgb24(rgba.data(), w, h, rgb.data());
  ASSERT_EQ(rgb.size(), 18u);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      for (int c = 0; c < 3; ++c)
        EXPECT_EQ(rgb[(y * w + x) * 3 + c], rgba[((h - 1 - y) * w + x) * 4 + c]) << x << "," << y << "," << c;
}

TEST(YuvConvert, BandsOfRowsGiveTheBytesOfTheWhole) {
  const int w = 6, h = 10;
  std::vector<unsigned char> rgba(w * h * 4);
  for (std::size_t i = 0; i < rgba.size(); ++i) rgba[i] = static_cast<unsigned char>(i * 37 + 5);
  std::vector<unsigned char> yuv(yuv420Bytes(w, h)), rgb(rgb24Bytes(w, h));
  rgbaToYuv420(rgba.data(), w, h, yuv.data());
  rgbaToRgb24(rgba.data(), w, h, rgb.data());
  for (const std::vector<int>& cuts : {std::vector<int>{0, 2, 10}, {0, 4, 6, 10}, {0, 2, 4, 6, 8, 10}}) {
    std::vector<unsigned char> yuvBands(yuv.size()), rgbBands(rgb.size());
    for (std::size_t c = 0; c + 1 < cuts.size(); ++c) {
      rgbaToYuv420Rows(rgba.data(), w, h, yuvBands.data(), cuts[c], cuts[c + 1]);
      rgbaToRgb24Rows(rgba.data(), w, h, rgbBands.data(), cuts[c], cuts[c + 1]);
    }
    EXPECT_TRUE(yuvBands == yuv) << cuts.size() - 1 << " bands";
    EXPECT_TRUE(rgbBands == rgb) << cuts.size() - 1 << " bands";
  }
}

}  // namespace
