// Window set-up and the arrow, page and resize callbacks, through the
// recording GL.
#include <GL/freeglut.h>
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "app/keyboard.h"
#include "tests/support/gl_recorder.h"
#include "view/camera.h"
#include "view/full_screen.h"
#include "view/window.h"

namespace {

// The recorded GL calls and the eye point are global, so each test starts by clearing the one and
// putting the other back to (0, 0, 0.8). Call counts and positions below are measured from there.
class Window : public ::testing::Test {
 protected:
  void SetUp() override {
    glrec::reset();
    m_look_from.store(pt3d(0.0f, 0.0f, 0.8f));
  }
};

TEST_F(Window, InitializeRegistersTheCallbacksAndSetsTheState) {
  initialize();
  EXPECT_EQ(glrec::callbacks().idle, &idleFunc);
  EXPECT_EQ(glrec::callbacks().reshape, &reshapeFunc);
  EXPECT_EQ(glrec::callbacks().keyboard, &keyboardFunc);
  EXPECT_EQ(glrec::callbacks().special, &specialFunc);
  const auto clear = glrec::callsNamed("glClearColor");
  ASSERT_EQ(clear.size(), 1u);
  EXPECT_FLOAT_EQ(clear[0].args[0], 0.5f);
  EXPECT_FLOAT_EQ(clear[0].args[1], 0.69f);
  EXPECT_FLOAT_EQ(clear[0].args[2], 0.99f);
  std::vector<double> enabled;
  for (const auto& c : glrec::callsNamed("glEnable")) enabled.push_back(c.args[0]);
  // Compares whole vectors, so the order of the glEnable calls counts, and an extra one fails as
  // well.
  EXPECT_EQ(enabled, (std::vector<double>{GL_DEPTH_TEST, GL_BLEND, GL_LINE_SMOOTH, GL_POINT_SMOOTH,
                                          GL_TEXTURE_2D}));
  const auto blend = glrec::callsNamed("glBlendFunc");
  ASSERT_EQ(blend.size(), 1u);
  // The usual transparency blend: a source pixel with alpha 0.25 contributes a quarter and what is
  // already drawn three quarters.
  EXPECT_EQ(blend[0].args, (std::vector<double>{GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA}));
  EXPECT_EQ(glrec::count("glHint"), 4);
}

TEST_F(Window, IdleAsksForAnotherFrame) {
  idleFunc();
  EXPECT_EQ(glrec::count("glutPostRedisplay"), 1);
}

TEST_F(Window, ReshapeSetsViewportProjectionAndTheBaseLookAt) {
  reshapeFunc(800, 400);
  EXPECT_EQ(m_width, 800);
  EXPECT_EQ(m_height, 400);
  const auto vp = glrec::callsNamed("glViewport");
  ASSERT_EQ(vp.size(), 1u);
  EXPECT_EQ(vp[0].args, (std::vector<double>{0, 0, 800, 400}));
  const auto persp = glrec::callsNamed("gluPerspective");
  ASSERT_EQ(persp.size(), 1u);
  // The second value is the aspect ratio, 800 / 400 = 2.
  EXPECT_EQ(persp[0].args, (std::vector<double>{45.0, 2.0, 0.1, 300.0}));
  // The model-view base is the look-at of the eye at this moment: a
  // translation by -0.8 along z for the first eye point.
  EXPECT_NEAR(glrec::modelview()[14], -0.8, 1e-6);
  EXPECT_NEAR(glrec::modelview()[0], 1.0, 1e-6);
}

// The render's pictures hold all of the window's 4:3 view: as wide or
// wider, at the window's 45 degrees; narrower, with the field widened so
// the view's width still fits, its height drawn the same on the screen.
TEST_F(Window, EverySizeKeepsTheWindowsFraming) {
  struct Case {
    int width, height;
    double fieldOfView;
  };
  // The angle, in radians, at which a 1080 x 1920 picture is just as wide as the 4:3 view: the
  // tangent of the half-angle is scaled by 4/3 over 9/16, from 0.414 to about 0.982, which gives
  // some 89 degrees in all.
  const double portrait = 2.0 * std::atan(std::tan(22.5 * M_PI / 180.0) * (4.0 / 3.0) / (1080.0 / 1920.0));
  // 1000 x 750 and 640 x 480 are exactly 4:3 and keep 45 degrees, as do the wider shapes, even
  // 7680 x 2. The square is narrower and needs about 57.8 degrees.
  const Case cases[] = {{1000, 750, 45.0},  {1920, 1080, 45.0},  {640, 480, 45.0}, {7680, 2, 45.0},
                        {750, 750, 2.0 * std::atan(std::tan(22.5 * M_PI / 180.0) * 4.0 / 3.0) * 180.0 / M_PI},
                        {1080, 1920, portrait * 180.0 / M_PI}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
    EXPECT_NEAR(fieldOfViewKeepingFraming(c.width, c.height), c.fieldOfView, 1e-9);
    // The window's horizontal half-angle fits within the picture's.
    const double half = fieldOfViewKeepingFraming(c.width, c.height) / 2.0 * M_PI / 180.0;
    const double aspect = static_cast<double>(c.width) / c.height;
    // At 4:3 and narrower the two sides are equal in exact arithmetic, so the 1e-12 absorbs
    // rounding.
    EXPECT_GE(std::tan(half) * aspect + 1e-12, std::tan(22.5 * M_PI / 180.0) * 4.0 / 3.0);
    // The vertical field may grow but not shrink below the window's 45 degrees.
    EXPECT_GE(std::tan(half) + 1e-12, std::tan(22.5 * M_PI / 180.0));
  }
  // Clears the record so that the single gluPerspective expected below is the one from setView.
  glrec::reset();
  setView(1080, 1920, fieldOfViewKeepingFraming(1080, 1920));
  const auto persp = glrec::callsNamed("gluPerspective");
  ASSERT_EQ(persp.size(), 1u);
  EXPECT_NEAR(persp[0].args[0], portrait * 180.0 / M_PI, 1e-9);
  EXPECT_NEAR(persp[0].args[1], 1080.0 / 1920.0, 1e-6);
}

// A plain 800 / 0 for the aspect ratio would be infinite and spoil the projection matrix, so every
// entry is checked.
TEST_F(Window, ReshapeToNoHeightKeepsAFiniteProjection) {
  reshapeFunc(800, 0);
  for (double v : glrec::projection()) EXPECT_TRUE(std::isfinite(v));
}

TEST_F(Window, TenUpPressesRaiseTheEyeByFourAndAHalf) {
  for (int i = 0; i < 10; ++i) specialFunc(GLUT_KEY_UP, 0, 0);
  EXPECT_NEAR(m_look_from.load().getY(), 4.5f, 1e-5);
  const float afterTen = m_look_from.load().getY();
  // The eleventh press finds the eye at its highest point and must leave it exactly there, but it
  // still asks for a redraw, which makes the count 11 and not 10.
  specialFunc(GLUT_KEY_UP, 0, 0);
  EXPECT_EQ(m_look_from.load().getY(), afterTen);
  EXPECT_EQ(glrec::count("glutPostRedisplay"), 11);
}

TEST_F(Window, ThreeDownPressesMoveTheEyeBackFurtherEachTime) {
  // The step grows by 0.05 a press, taking z from 0.8 to 0.9, 1.05 and 1.25.
  const float steps[] = {0.1f, 0.15f, 0.2f};
  float z = 0.8f;
  for (float step : steps) {
    specialFunc(GLUT_KEY_DOWN, 0, 0);
    z += step;
    EXPECT_NEAR(m_look_from.load().getZ(), z, 1e-5);
  }
}

TEST_F(Window, PageKeysWriteOneLineBetweenThem) {
  ::testing::internal::CaptureStderr();
  specialFunc(GLUT_KEY_PAGE_UP, 0, 0);
  specialFunc(GLUT_KEY_PAGE_DOWN, 0, 0);
  // The two messages run together with no newline between or after them, and the comparison is
  // exact.
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "PageUp arrowPageDown arrow");
}

TEST_F(Window, SideArrowsOnlyRedraw) {
  ::testing::internal::CaptureStderr();
  specialFunc(GLUT_KEY_LEFT, 0, 0);
  specialFunc(GLUT_KEY_RIGHT, 0, 0);
  // F1 stands for a key with no action of its own: it too writes nothing and leaves the eye's
  // height and distance alone, but redraws.
  specialFunc(GLUT_KEY_F1, 0, 0);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(m_look_from.load().getZ(), 0.8f);
  EXPECT_EQ(m_look_from.load().getY(), 0.0f);
  EXPECT_EQ(glrec::count("glutPostRedisplay"), 3);
}

// Drops the arguments, so a test can compare the order of calls in one step and check chosen
// arguments separately.
std::vector<std::string> names(const std::vector<glrec::Call>& calls) {
  std::vector<std::string> n;
  for (const glrec::Call& c : calls) n.push_back(c.name);
  return n;
}

TEST_F(Window, F11EntersFullScreenWithThePointerHiddenAndLeavesToTheOpeningWindow) {
  // Full screen is state that outlasts a key press. The test needs to begin in the window, and its
  // second press returns there for whatever runs next.
  ASSERT_FALSE(isFullScreen());
  specialFunc(GLUT_KEY_F11, 0, 0);
  EXPECT_TRUE(isFullScreen());
  // The list must match in full, so both the order and the absence of other recorded calls are
  // checked. Entering places the window before sizing it; leaving sizes it before placing it.
  EXPECT_EQ(names(glrec::calls()),
            (std::vector<std::string>{"glutFullScreen", "glutPositionWindow", "glutGet", "glutGet",
                                      "glutReshapeWindow", "glutSetCursor", "glutPostRedisplay"}));
  EXPECT_EQ(glrec::callsNamed("glutPositionWindow")[0].args, (std::vector<double>{0, 0}));
  EXPECT_EQ(glrec::callsNamed("glutReshapeWindow")[0].args, (std::vector<double>{1280, 1024}));
  EXPECT_EQ(glrec::callsNamed("glutSetCursor")[0].args, std::vector<double>{GLUT_CURSOR_NONE});

  // Without this the second list would still begin with the calls made on entering.
  glrec::reset();
  specialFunc(GLUT_KEY_F11, 0, 0);
  EXPECT_FALSE(isFullScreen());
  EXPECT_EQ(names(glrec::calls()),
            (std::vector<std::string>{"glutLeaveFullScreen", "glutReshapeWindow", "glutPositionWindow",
                                      "glutSetCursor", "glutPostRedisplay"}));
  // Leaving goes back to 1000 x 750 at (50, 50), not to the full-screen size, and the cursor set
  // last makes the pointer visible again.
  EXPECT_EQ(glrec::callsNamed("glutReshapeWindow")[0].args, (std::vector<double>{1000, 750}));
  EXPECT_EQ(glrec::callsNamed("glutPositionWindow")[0].args, (std::vector<double>{50, 50}));
  EXPECT_EQ(glrec::callsNamed("glutSetCursor")[0].args, std::vector<double>{GLUT_CURSOR_INHERIT});
}

}  // namespace
