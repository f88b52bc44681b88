// The same scenes drawn both ways, batched and literal (ARBORVANCE_DRAW=
// immediate), in the piece's window on a private 1920 x 1080 Xvfb, compared
// pixel by pixel, at the window's size and full screen. Each way runs in a
// process of its own, started from here with the same seed and the same
// frames in the same order, so the leaves have swung alike and the clouds
// drifted alike when each picture is taken.
//
//   same_pictures DIR        renders both ways at both sizes into DIR and compares
//   same_pictures --render DIR WIDTH HEIGHT   renders one way, the way the
//                            environment says, in the window (1000 750) or
//                            full screen (1920 1080)
#include <GL/freeglut.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/frame.h"
#include "app/globals.h"
#include "app/growth_control.h"
#include "app/keyboard.h"
#include "app/open_window.h"
#include "app/startup.h"
#include "tests/support/xvfb_server.h"
#include "tree/draw_mode.h"
#include "tree/tree.h"
#include "view/camera.h"
#include "view/full_screen.h"
#include "view/window.h"

namespace {

struct Size {
  int width, height;
  const char* name;
};
const Size kSizes[] = {{kWindowWidth, kWindowHeight, "1000x750"}, {1920, 1080, "1920x1080"}};
constexpr const char* kScreen = "1920x1080x24";
// The size of the pictures of this process.
int kWidth = kWindowWidth;
int kHeight = kWindowHeight;
constexpr int kFramesPerState = 3;
// A pixel differs when one of its channels is off by more than this.
constexpr int kLevels = 4;
// Pixels this close to a step in the literal picture lie along an edge,
// where a triangle's rim may fall on the next pixel over.
constexpr int kEdgeReach = 2;
constexpr int kEdgeStep = 24;
constexpr double kMostAlongEdges = 0.005;  // of the window

struct State {
  const char* name;
  // Seen from the side, the hill's plane lies almost along the line of
  // sight. There the literal fan's later windings tie the first in depth and
  // land too, and its overlay blends in once per winding: the literal hill
  // shows grey stripes and a wider rim that one winding does not draw. The
  // batched drawing draws every winding there, so no state needs this.
  bool hillEdgeOn;
};
const State kStates[] = {{"empty", false}, {"growing", false}, {"one_finished", false},
                         {"close_up", false}, {"climax", false}, {"full_row", false}, {"key_b", false}, {"key_f", false},
                         {"key_l", false}, {"key_r", false}, {"key_t", false}};

// Sky and snow are blue or grey; bark and leaves have more red than blue.
bool treeColour(const unsigned char* p) { return p[0] > p[2] + 10; }

using Picture = std::vector<unsigned char>;  // RGB rows, bottom row first

Picture readWindow() {
  glFinish();
  Picture px(static_cast<size_t>(kWidth) * kHeight * 3);
  // The frame just swapped is still in the back buffer of the software renderer.
  glReadBuffer(GL_BACK);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, kWidth, kHeight, GL_RGB, GL_UNSIGNED_BYTE, px.data());
  return px;
}

bool writePicture(const std::string& path, const Picture& px) {
  std::ofstream out(path, std::ios::binary);
  out << "P6\n" << kWidth << " " << kHeight << "\n255\n";
  for (int y = kHeight - 1; y >= 0; --y)
    out.write(reinterpret_cast<const char*>(&px[static_cast<size_t>(y) * kWidth * 3]), kWidth * 3);
  return static_cast<bool>(out);
}

bool readPicture(const std::string& path, Picture& px) {
  std::ifstream in(path, std::ios::binary);
  std::string magic;
  int w = 0, h = 0, max = 0;
  in >> magic >> w >> h >> max;
  in.get();
  if (!in || magic != "P6" || w != kWidth || h != kHeight || max != 255) return false;
  px.assign(static_cast<size_t>(kWidth) * kHeight * 3, 0);
  in.read(reinterpret_cast<char*>(px.data()), static_cast<std::streamsize>(px.size()));
  return static_cast<bool>(in);
}

void noFrame() {}

// Draws the frames of one state and keeps the last picture.
bool shoot(const std::string& dir, const char* state) {
  for (int i = 0; i < kFramesPerState; ++i) displayFunc();
  return writePicture(dir + "/" + state + ".ppm", readWindow());
}

int render(const std::string& dir) {
  XvfbServer xvfb(kScreen);
  if (!xvfb.running()) {
    std::fprintf(stderr, "Xvfb could not be started\n");
    return 1;
  }
  int argc = 1;
  char name[] = "same_pictures";
  char* argv[] = {name, nullptr};
  glutInit(&argc, argv);
  const int window = openLandscapeWindow();
  // Frames are drawn here, one by one, never by the window library.
  glutIdleFunc(nullptr);
  glutDisplayFunc(noFrame);
  for (int i = 0; i < 10; ++i) glutMainLoopEvent();  // map and reshape
  // Full screen as --fullscreen makes it, once its reshape has come through.
  if (kWidth != kWindowWidth || kHeight != kWindowHeight) setFullScreen(true);
  for (int i = 0; i < 500 && (m_width != kWidth || m_height != kHeight); ++i) {
    glutMainLoopEvent();
    usleep(10000);
  }
  if (m_width != kWidth || m_height != kHeight) {
    std::fprintf(stderr, "the window is %dx%d, not %dx%d\n", m_width, m_height, kWidth, kHeight);
    return 1;
  }
  reshapeFunc(kWidth, kHeight);
  std::srand(11);
  plantTrees();
  uploadClouds();
  glDisable(GL_TEXTURE_2D);
  std::fprintf(stderr, "drawing %s\n", drawMode() == DrawMode::immediate ? "immediate" : "batched");

  bool ok = shoot(dir, "empty");

  g_fastgrowth.store(6.0f);
  updateAllTrees(0.3f);
  ok = ok && shoot(dir, "growing");

  // Tree 0 finishes in the first frame and hands over in the second.
  g_fastgrowth.store(11.0f);
  displayFunc();
  displayFunc();
  g_fastgrowth.store(3.0f);
  updateAllTrees(0.15f);
  ok = ok && shoot(dir, "one_finished");

  // The growing tree from close by, its young leaves at three quarters of
  // their size, so leaves and bark cover many pixels each.
  m_look_from.store(pt3d(0.5f * treepos[1], 0.05f, -0.15f));
  ok = ok && shoot(dir, "close_up");
  m_look_from.store(pt3d(0.0f, 0.0f, 0.8f));

  // Every tree done, full-size leaves, the eye where the glides leave it.
  const int n = numTrees.load();
  updateAllTrees(0.3f);
  for (int k = currTree.load(); k < n; ++k) {
    g_fastgrowth.store(11.0f);
    displayFunc();
    displayFunc();
  }
  for (int k = 0; k < n; ++k) {
    g_moveback.store(true);
    while (g_moveback.load()) movecameraStep();
  }
  // As the piece shows it, on the base view of its start; then re-based
  // on the eye where the glides left it, as a reshape does.
  ok = ok && shoot(dir, "climax");
  reshapeFunc(kWidth, kHeight);
  ok = ok && shoot(dir, "full_row");

  for (const char key : {'b', 'f', 'l', 'r', 't'}) {
    keyboardFunc(static_cast<unsigned char>(key), 0, 0);
    const std::string state = std::string("key_") + key;
    ok = ok && shoot(dir, state.c_str());
  }
  glutDestroyWindow(window);
  glutExit();
  return ok && currTree.load() == n ? 0 : 1;
}

bool renderOneWay(const std::string& self, const std::string& dir, bool immediate) {
  const std::string w = std::to_string(kWidth), h = std::to_string(kHeight);
  const pid_t pid = fork();
  if (pid == 0) {
    if (immediate) setenv("ARBORVANCE_DRAW", "immediate", 1); else unsetenv("ARBORVANCE_DRAW");
    execl(self.c_str(), self.c_str(), "--render", dir.c_str(), w.c_str(), h.c_str(),
          static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = 0;
  return pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status) &&
         WEXITSTATUS(status) == 0;
}

// The largest difference of one channel: between two pictures at one
// pixel, or within one picture between two pixels.
int channelDiff(const Picture& a, const Picture& b, size_t pixel) {
  int d = 0;
  for (int c = 0; c < 3; ++c) d = std::max(d, std::abs(a[pixel * 3 + c] - b[pixel * 3 + c]));
  return d;
}

int pixelStep(const Picture& px, size_t p, size_t q) {
  int d = 0;
  for (int c = 0; c < 3; ++c) d = std::max(d, std::abs(px[p * 3 + c] - px[q * 3 + c]));
  return d;
}

// Pixels of the picture next to a step of more than kEdgeStep levels.
std::vector<bool> nearEdges(const Picture& px) {
  std::vector<bool> step(static_cast<size_t>(kWidth) * kHeight, false);
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) {
      const size_t p = static_cast<size_t>(y) * kWidth + x;
      if ((x + 1 < kWidth && pixelStep(px, p, p + 1) > kEdgeStep) ||
          (y + 1 < kHeight && pixelStep(px, p, p + kWidth) > kEdgeStep))
        step[p] = true;
    }
  std::vector<bool> near(step.size(), false);
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) {
      if (!step[static_cast<size_t>(y) * kWidth + x]) continue;
      for (int dy = -kEdgeReach; dy <= kEdgeReach + 1; ++dy)
        for (int dx = -kEdgeReach; dx <= kEdgeReach + 1; ++dx) {
          const int nx = x + dx, ny = y + dy;
          if (nx >= 0 && nx < kWidth && ny >= 0 && ny < kHeight)
            near[static_cast<size_t>(ny) * kWidth + nx] = true;
        }
    }
  return near;
}

int compare(const std::string& self, const std::string& dir) {
  const std::string literalDir = dir + "/immediate", batchedDir = dir + "/batched";
  std::printf("%dx%d\n", kWidth, kHeight);
  std::error_code made;
  std::filesystem::create_directories(literalDir, made);
  std::filesystem::create_directories(batchedDir, made);
  if (made) {
    std::fprintf(stderr, "%s: %s\n", dir.c_str(), made.message().c_str());
    return 1;
  }
  if (!renderOneWay(self, literalDir, true) || !renderOneWay(self, batchedDir, false)) {
    std::fprintf(stderr, "a rendering failed\n");
    return 1;
  }
  const double window = static_cast<double>(kWidth) * kHeight;
  bool ok = true;
  std::printf("%-13s %9s %9s %9s %8s %8s %9s %8s\n", "state", "scene", "differ", "of window",
              "off edge", "hill", "max diff", "verdict");
  for (const State& s : kStates) {
    const char* state = s.name;
    Picture literal, batched;
    if (!readPicture(literalDir + "/" + state + ".ppm", literal) ||
        !readPicture(batchedDir + "/" + state + ".ppm", batched)) {
      std::fprintf(stderr, "%s: a picture is missing\n", state);
      return 1;
    }
    const std::vector<bool> edge = nearEdges(literal);
    long differ = 0, offEdge = 0, hill = 0, drawn = 0;  // drawn: not the clear colour
    int maxDiff = 0;
    for (size_t p = 0; p < edge.size(); ++p) {
      // Not the clear colour: some of the scene is there.
      if (literal[p * 3] != 128 || literal[p * 3 + 1] != 176 || literal[p * 3 + 2] != 252) ++drawn;
      const int d = channelDiff(literal, batched, p);
      maxDiff = std::max(maxDiff, d);
      if (d <= kLevels) continue;
      ++differ;
      if (edge[p]) continue;
      if (s.hillEdgeOn && !treeColour(&literal[p * 3]) && !treeColour(&batched[p * 3])) {
        ++hill;
      } else {
        ++offEdge;
      }
    }
    const bool good = offEdge == 0 && differ < kMostAlongEdges * window;
    ok = ok && good;
    std::printf("%-13s %9ld %9ld %8.3f%% %8ld %8ld %9d %8s\n", state, drawn, differ,
                100.0 * differ / window, offEdge, hill, maxDiff, good ? "same" : "DIFFERS");
  }
  std::printf("a pixel differs when a channel is off by more than %d levels; it must lie within %d "
              "pixels of an edge (or, seen from the side, on the hill: sky or snow both ways), and "
              "all that differ must stay under %.1f%% of the window\n",
              kLevels, kEdgeReach, 100 * kMostAlongEdges);
  return ok ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 5 && std::strcmp(argv[1], "--render") == 0) {
    kWidth = std::atoi(argv[3]);
    kHeight = std::atoi(argv[4]);
    return render(argv[2]);
  }
  if (argc != 2) {
    std::fprintf(stderr, "usage: same_pictures DIR\n");
    return 2;
  }
  int status = 0;
  for (const Size& size : kSizes) {
    kWidth = size.width;
    kHeight = size.height;
    if (compare("/proc/self/exe", std::string(argv[1]) + "/" + size.name) != 0) status = 1;
  }
  return status;
}
