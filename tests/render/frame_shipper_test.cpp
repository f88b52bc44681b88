// The pictures' shipper: every frame handed reaches the pipe once, in
// order, whatever the pipe's pace; a pipe that ends refuses the next.
#include "render/frame_shipper.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "render/ffmpeg_pipe.h"
#include "render/yuv_convert.h"

namespace {

TEST(FrameShipper, EveryFrameGoesOnceAndInOrder) {
  const std::string out = ::testing::TempDir() + "shipper_" + std::to_string(getpid());
  const int w = 512, h = 512, frames = 12;
  {
    // A reader that starts late: the pipe and both slots fill, and the
    // sender waits for them.
    FfmpegPipe pipe("sh", {"-c", "sleep 0.3; cat > \"$0\"", out}, true);
    FrameShipper shipper(w, h, pipe);
    for (int f = 0; f < frames; ++f) {
      unsigned char* slot = shipper.freeSlot();
      ASSERT_NE(slot, nullptr);
      // Frame f is grey of level 2f + 20 all over.
      std::memset(slot, 2 * f + 20, static_cast<std::size_t>(w) * h * 4);
      shipper.send();
    }
    EXPECT_TRUE(shipper.finish());
    EXPECT_EQ(pipe.finish(), 0);
  }
  std::FILE* f = std::fopen(out.c_str(), "rb");
  ASSERT_NE(f, nullptr);
  std::vector<unsigned char> frame(yuv420Bytes(w, h));
  std::vector<unsigned char> rgba(static_cast<std::size_t>(w) * h * 4), expected(frame.size());
  for (int i = 0; i < frames; ++i) {
    ASSERT_EQ(std::fread(frame.data(), 1, frame.size(), f), frame.size()) << "frame " << i;
    std::memset(rgba.data(), 2 * i + 20, rgba.size());
    rgbaToYuv420(rgba.data(), w, h, expected.data());
    EXPECT_TRUE(frame == expected) << "frame " << i;
  }
  EXPECT_EQ(std::fgetc(f), EOF);
  std::fclose(f);
  std::remove(out.c_str());
}

// Pictures handed where they lie, three places used in turn as the
// render's ring of pixel buffers is: each reused only once converted.
TEST(FrameShipper, PicturesHandedInPlaceGoOutInOrderOnceEach) {
  const std::string out = ::testing::TempDir() + "shipper_in_place_" + std::to_string(getpid());
  const int w = 64, h = 32, frames = 10;
  std::vector<unsigned char> ring[3];
  for (std::vector<unsigned char>& place : ring) place.resize(static_cast<std::size_t>(w) * h * 4);
  {
    FfmpegPipe pipe("sh", {"-c", "sleep 0.2; cat > \"$0\"", out}, true);
    FrameShipper shipper(w, h, pipe, FrameShipper::Colours::rgb24);
    for (int f = 0; f < frames; ++f) {
      if (f >= 3) {
        ASSERT_TRUE(shipper.waitConverted(f - 2));
      }
      std::memset(ring[f % 3].data(), 3 * f + 1, ring[f % 3].size());
      shipper.send(ring[f % 3].data());
    }
    EXPECT_TRUE(shipper.finish());
    EXPECT_TRUE(shipper.waitConverted(frames));
    EXPECT_EQ(pipe.finish(), 0);
  }
  std::FILE* f = std::fopen(out.c_str(), "rb");
  ASSERT_NE(f, nullptr);
  std::vector<unsigned char> frame(rgb24Bytes(w, h));
  for (int i = 0; i < frames; ++i) {
    ASSERT_EQ(std::fread(frame.data(), 1, frame.size(), f), frame.size()) << "frame " << i;
    EXPECT_TRUE(std::all_of(frame.begin(), frame.end(), [i](unsigned char c) { return c == 3 * i + 1; })) << i;
  }
  EXPECT_EQ(std::fgetc(f), EOF);
  std::fclose(f);
  std::remove(out.c_str());
}

TEST(FrameShipper, APipeThatEndsRefusesTheNextFrame) {
  signal(SIGPIPE, SIG_IGN);
  FfmpegPipe pipe("true", {}, true);
  FrameShipper shipper(256, 256, pipe);
  bool refused = false;
  for (int f = 0; f < 100 && !refused; ++f) {
    unsigned char* slot = shipper.freeSlot();
    refused = slot == nullptr;
    if (!refused) shipper.send();
  }
  EXPECT_TRUE(refused);
  EXPECT_FALSE(shipper.finish());
  EXPECT_EQ(pipe.finish(), 0);
}

}  // namespace
