// The landscape in a real window on a private X server, read back as pixels.
#include <GL/freeglut.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "app/globals.h"
#include "app/open_window.h"
#include "app/keyboard.h"
#include "app/startup.h"
#include "tests/support/release_trees.h"
#include "tests/support/xvfb_server.h"
#include "view/camera.h"
#include "view/window.h"

namespace {

constexpr int kWidth = kWindowWidth;
constexpr int kHeight = kWindowHeight;

struct Rgb {
  int r, g, b;
};

class LandscapeWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(xvfb_.running()) << "Xvfb could not be started";
    int argc = 1;
    char name[] = "landscape_window_test";
    char* argv[] = {name, nullptr};
    glutInit(&argc, argv);
    window_ = openLandscapeWindow();
    std::srand(11);
    releaseTrees();
    currTree.store(0);
    g_fastgrowth.store(0.0f);
    buildScene({});
  }

  // The window library must let go of the display before the server ends.
  void TearDown() override {
    if (window_ != 0) glutDestroyWindow(window_);
    glutExit();
    releaseTrees();
  }

  // Lets the window library deliver its events (map, reshape, display).
  void runFrames(int n) {
    for (int i = 0; i < n; ++i) glutMainLoopEvent();
  }

  std::vector<unsigned char> readPixels() {
    glFinish();
    std::vector<unsigned char> px(kWidth * kHeight * 3);
    // The frame just swapped is still in the back buffer of this software
    // renderer; the front buffer of an unexposed window reads black.
    glReadBuffer(GL_BACK);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, kWidth, kHeight, GL_RGB, GL_UNSIGNED_BYTE, px.data());
    return px;
  }

  static Rgb at(const std::vector<unsigned char>& px, int x, int yFromTop) {
    const int y = kHeight - 1 - yFromTop;
    const unsigned char* p = &px[(y * kWidth + x) * 3];
    return {p[0], p[1], p[2]};
  }

  static int barkPixels(const std::vector<unsigned char>& px) {
    int n = 0;
    for (std::size_t i = 0; i < px.size(); i += 3)
      if (px[i] >= 55 && px[i] <= 100 && px[i + 1] >= 35 && px[i + 1] <= 70 && px[i + 2] <= 25) ++n;
    return n;
  }

  XvfbServer xvfb_;
  int window_ = 0;
};

TEST_F(LandscapeWindow, ShowsALightBlueSkyOverWhiteGround) {
  runFrames(20);
  const auto px = readPixels();
  const Rgb sky = at(px, kWidth / 2, 10);
  EXPECT_NEAR(sky.r, 128, 15);
  EXPECT_NEAR(sky.g, 176, 15);
  EXPECT_GE(sky.b, 240);
  const Rgb ground = at(px, kWidth / 2, kHeight - 10);
  EXPECT_GE(ground.r, 240);
  EXPECT_GE(ground.g, 240);
  EXPECT_GE(ground.b, 240);
  EXPECT_EQ(barkPixels(px), 0);
}

TEST_F(LandscapeWindow, PressingGUntilTheFirstTreeIsDoneShowsBark) {
  runFrames(5);
  const int before = barkPixels(readPixels());
  ::testing::internal::CaptureStderr();
  for (int press = 0; press < 20 && currTree.load() == 0; ++press) {
    keyboardFunc('g', 0, 0);
    runFrames(3);
  }
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(err, "0\n");
  EXPECT_EQ(currTree.load(), 1);
  runFrames(3);
  const int after = barkPixels(readPixels());
  EXPECT_EQ(before, 0);
  EXPECT_GT(after, 200);
}

}  // namespace
