// The same scenes drawn two ways and compared pixel by pixel. Each way runs
// in a process of its own, started from here with the same seed and the
// same frames in the same order, so the leaves have swung alike and the
// clouds drifted alike when each picture is taken.
//
//   same_pictures DIR             batched against literal (ARBORVANCE_DRAW=
//                                 immediate), both in the piece's window on
//                                 a private 1920 x 1080 Xvfb, at the
//                                 window's size and full screen, and full
//                                 screen on a 2520 x 1080 one (21:9); and
//                                 seen from the glide in the wide pictures,
//                                 the sky clouded out to their sides both
//                                 ways
//   same_pictures --offscreen DIR the window's batched pictures against the
//                                 offline render's, drawn with no display
//                                 into its framebuffer (render/), for the
//                                 states that need no key; and, so the rule
//                                 is seen to fail, the window's full row
//                                 against a black picture and against the
//                                 empty scene
//   same_pictures --render DIR WIDTH HEIGHT   draws one way, the way the
//                                 environment says, in the window (1000 750)
//                                 or full screen (1920 1080, 2520 1080)
//   same_pictures --render-offscreen DIR   draws the render's way
//   same_pictures --sequences LITERAL BATCHED   two folders of the same
//                                 frames (PPM files of one size, as
//                                 ffmpeg makes them from a render's PNGs),
//                                 the literal ones the reference, each pair
//                                 held to the same rule
#include <GL/freeglut.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/frame.h"
#include "app/globals.h"
#include "app/growth_control.h"
#include "app/keyboard.h"
#include "app/open_window.h"
#include "app/startup.h"
#include "render/egl_context.h"
#include "render/frame_readback.h"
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
// The window, and full screen at 16:9 and at 21:9, each on a screen of its size.
const Size kSizes[] = {{kWindowWidth, kWindowHeight, "1000x750"}, {1920, 1080, "1920x1080"},
                       {2520, 1080, "2520x1080"}};
constexpr const char* kScreen = "1920x1080x24";
// The size of the pictures of this process.
int kWidth = kWindowWidth;
int kHeight = kWindowHeight;
constexpr int kFramesPerState = 3;
// A pixel differs when one of its channels is off by more than this: 1 %.
constexpr int kLevels = 2;
// Pixels this close to a step in the literal picture lie along an edge,
// where a triangle's rim may fall on the next pixel over.
constexpr int kEdgeReach = 2;
constexpr int kEdgeStep = 24;
constexpr double kMostAlongEdges = 0.005;  // of the window
// A branch lost or moved leaves bark in one picture with no bark within a
// pixel in the other: a patch of more pixels than this is one.
constexpr long kMostLoneBark = 8;

struct State {
  const char* name;
  // Seen from the side, the hill's plane lies almost along the line of
  // sight. There the literal fan's later windings tie the first in depth and
  // land too, and its overlay blends in once per winding: the literal hill
  // shows grey stripes and a wider rim that one winding does not draw. The
  // batched drawing draws every winding there, so no state needs this.
  bool hillEdgeOn;
};
// The states seen from the piece's own eye, along its glides: in a picture
// wider than 4:3 its sky is clouded out to the picture's sides. (The full
// row, re-based far back, sees the whole wall, its top too, at any width.)
bool seenFromTheGlide(const char* state) {
  for (const char* s : {"empty", "growing", "one_finished", "climax"})
    if (std::strcmp(s, state) == 0) return true;
  return false;
}

const State kStates[] = {{"empty", false}, {"growing", false}, {"one_finished", false},
                         {"close_up", false}, {"climax", false}, {"full_row", false}, {"key_b", false},
                         {"key_f", false}, {"key_l", false}, {"key_r", false}, {"key_t", false}};

// Sky and snow are blue or grey; bark and leaves have more red than blue.
bool treeColour(const unsigned char* p) { return p[0] > p[2] + 10; }
// The bark is drawn in one flat colour, (0.3, 0.2, 0), over nothing blended.
bool barkColour(const unsigned char* p) {
  return std::abs(p[0] - 76) <= 2 && std::abs(p[1] - 51) <= 2 && p[2] <= 2;
}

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

// The size a PPM file says it has; false when it is not one.
bool pictureSize(const std::string& path, int& width, int& height) {
  std::ifstream in(path, std::ios::binary);
  std::string magic;
  int max = 0;
  in >> magic >> width >> height >> max;
  return in && magic == "P6" && width > 0 && height > 0 && max == 255;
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

// Where the pictures are drawn: one frame as the piece draws it, and the
// picture it leaves. The viewpoint keys ask the window for a redraw: where
// there is no window (the render's way, which has no keys) the states
// stop before them.
struct Surface {
  std::function<void()> frame;
  std::function<Picture()> read;
  bool keys;
};

// Draws the frames of one state and keeps the last picture.
bool shoot(const Surface& surface, const std::string& dir, const char* state) {
  for (int i = 0; i < kFramesPerState; ++i) surface.frame();
  return writePicture(dir + "/" + state + ".ppm", surface.read());
}

int shootStates(const Surface& surface, const std::string& dir);

// The piece's window: frames through its display callback and the swap.
int render(const std::string& dir) {
  const std::string wide = std::to_string(kWidth) + "x" + std::to_string(kHeight) + "x24";
  XvfbServer xvfb(kWidth > 1920 ? wide.c_str() : kScreen);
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
  const int status = shootStates({displayFunc, readWindow, true}, dir);
  glutDestroyWindow(window);
  glutExit();
  return status;
}

// The offline render's way: no display, a framebuffer of the window's size,
// the frame without a swap, the picture read back as the film takes it.
int renderOffscreen(const std::string& dir) {
  EglContext gl;
  FrameReadback frames(kWidth, kHeight);
  setFilmScene(kWidth, kHeight);
  auto read = [&frames] {
    std::vector<unsigned char> rgba(frames.rgbaBytes());
    frames.readRgba(rgba.data());
    Picture px(static_cast<size_t>(kWidth) * kHeight * 3);
    for (size_t p = 0; p < px.size() / 3; ++p)
      for (int c = 0; c < 3; ++c) px[p * 3 + c] = rgba[p * 4 + c];
    return px;
  };
  return shootStates({[] { composeFrame(1); }, read, false}, dir);
}

int shootStates(const Surface& surface, const std::string& dir) {
  std::srand(11);
  plantTrees();
  uploadClouds();
  glDisable(GL_TEXTURE_2D);
  std::fprintf(stderr, "drawing %s\n", drawMode() == DrawMode::immediate ? "immediate" : "batched");
  auto shoot = [&surface, &dir](const char* state) { return ::shoot(surface, dir, state); };
  // The frames the piece would draw, with its window's redraw between.
  auto displayFunc = [&surface] { surface.frame(); };

  bool ok = shoot("empty");

  g_fastgrowth.store(6.0f);
  updateAllTrees(0.3f);
  ok = ok && shoot("growing");

  // Tree 0 finishes in the first frame and hands over in the second.
  g_fastgrowth.store(11.0f);
  displayFunc();
  displayFunc();
  g_fastgrowth.store(3.0f);
  updateAllTrees(0.15f);
  ok = ok && shoot("one_finished");

  // The growing tree from close by, its young leaves at three quarters of
  // their size, so leaves and bark cover many pixels each.
  m_look_from.store(pt3d(0.5f * treepos[1], 0.05f, -0.15f));
  ok = ok && shoot("close_up");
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
  ok = ok && shoot("climax");
  reshapeFunc(kWidth, kHeight);
  ok = ok && shoot("full_row");

  if (!surface.keys) return ok && currTree.load() == n ? 0 : 1;
  for (const char key : {'b', 'f', 'l', 'r', 't'}) {
    keyboardFunc(static_cast<unsigned char>(key), 0, 0);
    const std::string state = std::string("key_") + key;
    ok = ok && shoot(state.c_str());
  }
  return ok && currTree.load() == n ? 0 : 1;
}

enum class Way { literal, batched, offscreen };

bool renderOneWay(const std::string& self, const std::string& dir, Way way) {
  const std::string w = std::to_string(kWidth), h = std::to_string(kHeight);
  const pid_t pid = fork();
  if (pid == 0) {
    if (way == Way::literal) setenv("ARBORVANCE_DRAW", "immediate", 1); else unsetenv("ARBORVANCE_DRAW");
    const char* mode = way == Way::offscreen ? "--render-offscreen" : "--render";
    execl(self.c_str(), self.c_str(), mode, dir.c_str(), w.c_str(), h.c_str(), static_cast<char*>(nullptr));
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

// Pixels of bark in `a` with no bark within a pixel in `b`: the most of
// them in one patch, its pixels side by side or corner to corner.
long largestLoneBark(const Picture& a, const Picture& b) {
  const size_t n = static_cast<size_t>(kWidth) * kHeight;
  std::vector<bool> lone(n, false);
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) {
      const size_t p = static_cast<size_t>(y) * kWidth + x;
      if (!barkColour(&a[p * 3])) continue;
      bool near = false;
      for (int dy = -1; dy <= 1 && !near; ++dy)
        for (int dx = -1; dx <= 1 && !near; ++dx) {
          const int nx = x + dx, ny = y + dy;
          near = nx >= 0 && nx < kWidth && ny >= 0 && ny < kHeight &&
                 barkColour(&b[(static_cast<size_t>(ny) * kWidth + nx) * 3]);
        }
      lone[p] = !near;
    }
  long largest = 0;
  std::vector<size_t> pending;
  for (size_t start = 0; start < n; ++start) {
    if (!lone[start]) continue;
    long size = 0;
    lone[start] = false;
    pending.assign(1, start);
    while (!pending.empty()) {
      const size_t p = pending.back();
      pending.pop_back();
      ++size;
      const int x = static_cast<int>(p % kWidth), y = static_cast<int>(p / kWidth);
      for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) {
          const int nx = x + dx, ny = y + dy;
          if (nx < 0 || nx >= kWidth || ny < 0 || ny >= kHeight) continue;
          const size_t q = static_cast<size_t>(ny) * kWidth + nx;
          if (lone[q]) {
            lone[q] = false;
            pending.push_back(q);
          }
        }
    }
    largest = std::max(largest, size);
  }
  return largest;
}

// What the rule finds between a reference picture and another.
struct Verdict {
  long drawn = 0;  // pixels of the reference that are not the clear colour
  long differ = 0, offEdge = 0, hill = 0;
  // Off an edge, bark in one picture and a leaf in the other: where a leaf
  // touches the bark, the order of the two within the bark's thickness.
  long barkByLeaf = 0;
  long loneBark = 0;  // the largest patch of bark with none near it in the other
  int maxDiff = 0;
  std::vector<size_t> offEdgeAt;  // the first few pixels off an edge, to look at
  bool good = false;
};

Verdict judge(const Picture& reference, const Picture& other, bool hillEdgeOn) {
  const double window = static_cast<double>(kWidth) * kHeight;
  const std::vector<bool> edge = nearEdges(reference);
  Verdict v;
  for (size_t p = 0; p < edge.size(); ++p) {
    if (reference[p * 3] != 128 || reference[p * 3 + 1] != 176 || reference[p * 3 + 2] != 252) ++v.drawn;
    const int d = channelDiff(reference, other, p);
    v.maxDiff = std::max(v.maxDiff, d);
    if (d <= kLevels) continue;
    ++v.differ;
    if (edge[p]) continue;
    const unsigned char *r = &reference[p * 3], *o = &other[p * 3];
    if (hillEdgeOn && !treeColour(r) && !treeColour(o)) {
      ++v.hill;
    } else if ((barkColour(r) && treeColour(o) && !barkColour(o)) ||
               (barkColour(o) && treeColour(r) && !barkColour(r))) {
      ++v.barkByLeaf;
    } else {
      ++v.offEdge;
      if (v.offEdgeAt.size() < 8) v.offEdgeAt.push_back(p);
    }
  }
  v.loneBark = std::max(largestLoneBark(reference, other), largestLoneBark(other, reference));
  v.good = v.offEdge == 0 && v.differ < kMostAlongEdges * window && v.loneBark <= kMostLoneBark;
  return v;
}

// Pixels of the clear colour, where nothing is drawn, in the two outermost
// columns on either side.
long clearAtTheSides(const Picture& px) {
  long n = 0;
  for (int y = 0; y < kHeight; ++y)
    for (int x : {0, 1, kWidth - 2, kWidth - 1}) {
      const unsigned char* p = &px[(static_cast<size_t>(y) * kWidth + x) * 3];
      if (p[0] == 128 && p[1] == 176 && p[2] == 252) ++n;
    }
  return n;
}

void printHeader() {
  std::printf("%-24s %9s %9s %9s %8s %8s %9s %9s %9s %8s\n", "state", "scene", "differ", "of window",
              "off edge", "hill", "bark/leaf", "lone bark", "max diff", "verdict");
}

void printVerdict(const std::string& state, const Verdict& v) {
  const double window = static_cast<double>(kWidth) * kHeight;
  std::printf("%-24s %9ld %9ld %8.3f%% %8ld %8ld %9ld %9ld %9d %8s\n", state.c_str(), v.drawn, v.differ,
              100.0 * v.differ / window, v.offEdge, v.hill, v.barkByLeaf, v.loneBark, v.maxDiff,
              v.good ? "same" : "DIFFERS");
}

void printRule() {
  std::printf("a pixel differs when a channel is off by more than %d levels; it must lie within %d "
              "pixels of an edge (or, seen from the side, on the hill: sky or snow both ways; or be "
              "bark one way and a leaf the other), all that differ must stay under %.1f%% of the "
              "window, and no patch of more than %ld pixels of bark may have no bark within a pixel "
              "in the other picture\n",
              kLevels, kEdgeReach, 100 * kMostAlongEdges, kMostLoneBark);
}

// Draws the states the two ways into DIR/NAME of each.
bool renderBoth(const std::string& self, const std::string& dir, Way a, const char* aName, Way b,
                const char* bName) {
  std::error_code made;
  std::filesystem::create_directories(dir + "/" + aName, made);
  std::filesystem::create_directories(dir + "/" + bName, made);
  if (made) {
    std::fprintf(stderr, "%s: %s\n", dir.c_str(), made.message().c_str());
    return false;
  }
  if (!renderOneWay(self, dir + "/" + aName, a) || !renderOneWay(self, dir + "/" + bName, b)) {
    std::fprintf(stderr, "a rendering failed\n");
    return false;
  }
  return true;
}

bool readBoth(const std::string& a, const std::string& b, const char* state, Picture& pa, Picture& pb) {
  if (readPicture(a + "/" + state + ".ppm", pa) && readPicture(b + "/" + state + ".ppm", pb)) return true;
  std::fprintf(stderr, "%s: a picture is missing\n", state);
  return false;
}

int compare(const std::string& self, const std::string& dir) {
  const std::string literalDir = dir + "/immediate", batchedDir = dir + "/batched";
  std::printf("%dx%d\n", kWidth, kHeight);
  if (!renderBoth(self, dir, Way::literal, "immediate", Way::batched, "batched")) return 1;
  bool ok = true;
  printHeader();
  for (const State& s : kStates) {
    Picture literal, batched;
    if (!readBoth(literalDir, batchedDir, s.name, literal, batched)) return 1;
    const Verdict v = judge(literal, batched, s.hillEdgeOn);
    ok = ok && v.good;
    printVerdict(s.name, v);
    // A 4:3 picture keeps the sky it had, which the last glides see past.
    if (seenFromTheGlide(s.name) && 3 * kWidth > 4 * kHeight) {
      const long bare = clearAtTheSides(literal), bareBatched = clearAtTheSides(batched);
      if (bare != 0 || bareBatched != 0) {
        std::printf("%-24s the sky stops short of the picture's sides: %ld pixels of the clear colour "
                    "in its outer columns literally, %ld batched\n", s.name, bare, bareBatched);
        ok = false;
      }
    }
  }
  printRule();
  return ok ? 0 : 1;
}

// The window's pictures are the reference the render's must match; a
// picture of nothing, or of the wrong state, must not pass the rule.
int compareOffscreen(const std::string& self, const std::string& dir) {
  const std::string windowDir = dir + "/window", offscreenDir = dir + "/offscreen";
  if (!renderBoth(self, dir, Way::batched, "window", Way::offscreen, "offscreen")) return 1;
  bool ok = true;
  printHeader();
  for (const State& s : kStates) {
    if (std::strncmp(s.name, "key_", 4) == 0) continue;
    Picture window, offscreen;
    if (!readBoth(windowDir, offscreenDir, s.name, window, offscreen)) return 1;
    const Verdict v = judge(window, offscreen, false);
    ok = ok && v.good;
    printVerdict(s.name, v);
  }
  Picture full, offscreenFull, offscreenEmpty;
  if (!readBoth(windowDir, offscreenDir, "full_row", full, offscreenFull) ||
      !readPicture(offscreenDir + "/empty.ppm", offscreenEmpty))
    return 1;
  const Picture black(full.size(), 0);
  const Verdict againstBlack = judge(full, black, false);
  const Verdict againstEmpty = judge(full, offscreenEmpty, false);
  printVerdict("full_row against black", againstBlack);
  printVerdict("full_row against empty", againstEmpty);
  printRule();
  if (againstBlack.good || againstEmpty.good) {
    std::fprintf(stderr, "the rule takes a black or an empty picture for the full row\n");
    ok = false;
  }
  return ok ? 0 : 1;
}

// Frame by frame, a render's pictures drawn literally against the same
// render's drawn batched: each pair held to the rule, the sky's sides
// aside (a render's frames follow the song, not the states above).
int compareSequences(const std::string& literalDir, const std::string& batchedDir) {
  std::vector<std::string> names;
  std::error_code listed;
  for (const auto& entry : std::filesystem::directory_iterator(literalDir, listed))
    if (entry.path().extension() == ".ppm") names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  if (listed || names.empty()) {
    std::fprintf(stderr, "%s: no frames\n", literalDir.c_str());
    return 1;
  }
  if (!pictureSize(literalDir + "/" + names[0], kWidth, kHeight)) {
    std::fprintf(stderr, "%s: not a picture\n", names[0].c_str());
    return 1;
  }
  std::printf("%dx%d, %zu frames\n", kWidth, kHeight, names.size());
  printHeader();
  bool ok = true;
  for (const std::string& name : names) {
    Picture literal, batched;
    if (!readPicture(literalDir + "/" + name, literal) || !readPicture(batchedDir + "/" + name, batched)) {
      std::fprintf(stderr, "%s: a picture is missing or of another size\n", name.c_str());
      return 1;
    }
    const Verdict v = judge(literal, batched, false);
    ok = ok && v.good;
    printVerdict(name, v);
    for (size_t p : v.offEdgeAt) {
      const unsigned char *l = &literal[p * 3], *b = &batched[p * 3];
      std::printf("  off an edge at (%zu, %zu) from the top left: literal %d %d %d, batched %d %d %d\n",
                  p % kWidth, p / kWidth, l[0], l[1], l[2], b[0], b[1], b[2]);
    }
  }
  printRule();
  return ok ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && std::strcmp(argv[1], "--sequences") == 0) return compareSequences(argv[2], argv[3]);
  if (argc == 5 && (std::strcmp(argv[1], "--render") == 0 || std::strcmp(argv[1], "--render-offscreen") == 0)) {
    kWidth = std::atoi(argv[3]);
    kHeight = std::atoi(argv[4]);
    return std::strcmp(argv[1], "--render") == 0 ? render(argv[2]) : renderOffscreen(argv[2]);
  }
  if (argc == 3 && std::strcmp(argv[1], "--offscreen") == 0) return compareOffscreen("/proc/self/exe", argv[2]);
  if (argc != 2) {
    std::fprintf(stderr, "usage: same_pictures [--offscreen] DIR\n");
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
