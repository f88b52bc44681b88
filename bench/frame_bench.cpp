// The frame in the piece's window on a private Xvfb, drawn batched (the
// piece's way) against the literal drawing (ARBORVANCE_DRAW=immediate), in
// one run with the repetitions interleaved: the empty scene, one growing
// tree and the full forest (twenty finished trees with full-size leaves),
// each a whole frame up to the buffer swap. Then frames per second and CPU
// time per frame of each, drawn back to back.
//
// And the batched forest's trees alone against their floor: the very same
// triangles, captured once from the forest through GL feedback, drawn from
// one vertex buffer in one call.
//
// The capture runs the forest's own drawing code in feedback mode under a
// wide orthographic projection that clips nothing, so the window
// coordinates it returns map straight back to eye coordinates; the floor
// draws those with the identity model-view and the window's projection,
// which puts every triangle on the same pixels in the same colours and the
// same order.
#define GL_GLEXT_PROTOTYPES 1
#include <GL/freeglut.h>
#include <GL/gl.h>
#include <GL/glext.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <time.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/frame.h"
#include "app/globals.h"
#include "app/open_window.h"
#include "app/startup.h"
#include "bench/min_time_reporter.h"
#include "tests/support/xvfb_server.h"
#include "tree/draw_mode.h"
#include "tree/tree.h"
#include "view/camera.h"
#include "view/window.h"

namespace {

constexpr int kRepetitions = 12;
constexpr float kCaptureHalfWidth = 100.0f;  // eye-space half extent that the capture keeps

// The forest as the frame draws it once every tree is done: camera, scene
// frame, row frame, each tree placed and drawn at its finished depth.
void drawForest() {
  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
  changeLookAt(m_look_from.load(), m_look_to, m_head_up);
  glTranslatef(0.0f, -0.5f, 0.0f);
  glPushMatrix();
  glScalef(0.5f, 0.5f, 0.5f);
  glTranslatef(0.0f, 0.5f, 0.0f);
  const int n = numTrees.load();
  for (int k = 0; k < n; ++k) {
    glPushMatrix();
    glTranslatef(treepos[k], 0.0f, static_cast<float>(k));
    glRotatef(static_cast<float>(30 * k), 0.0f, 1.0f, 0.0f);
    trees[k]->draw(trees[k]->finishedDepth());
    glPopMatrix();
  }
  glPopMatrix();
  glPopMatrix();
}

struct FloorVertex {
  GLfloat x, y, z, r, g, b, a;
};

struct Capture {
  std::vector<FloorVertex> triangles;  // three vertices each
  long otherPrimitives = 0;            // points, lines, pixels: none expected
};

Capture captureForest() {
  std::vector<GLfloat> feedback(64u << 20);
  glFeedbackBuffer(static_cast<GLsizei>(feedback.size()), GL_3D_COLOR, feedback.data());
  glRenderMode(GL_FEEDBACK);
  glMatrixMode(GL_PROJECTION);
  glPushMatrix();
  glLoadIdentity();
  const float w = kCaptureHalfWidth;
  glOrtho(-w, w, -w, w, -w, w);
  drawForest();
  glMatrixMode(GL_PROJECTION);
  glPopMatrix();
  glMatrixMode(GL_MODELVIEW);
  const GLint used = glRenderMode(GL_RENDER);
  Capture c;
  if (used < 0) {
    std::fprintf(stderr, "the feedback buffer is too small for the forest\n");
    std::exit(1);
  }

  GLint viewport[4];
  glGetIntegerv(GL_VIEWPORT, viewport);
  auto vertexAt = [&](GLint i) {
    const GLfloat* v = &feedback[i];
    const float xn = 2.0f * (v[0] - viewport[0]) / viewport[2] - 1.0f;
    const float yn = 2.0f * (v[1] - viewport[1]) / viewport[3] - 1.0f;
    const float zn = 2.0f * v[2] - 1.0f;
    return FloorVertex{xn * w, yn * w, -zn * w, v[3], v[4], v[5], v[6]};
  };
  constexpr GLint kVertex = 7;  // x, y, z, r, g, b, a
  GLint i = 0;
  while (i < used) {
    const GLint token = static_cast<GLint>(feedback[i++]);
    switch (token) {
      case GL_POLYGON_TOKEN: {
        const GLint count = static_cast<GLint>(feedback[i++]);
        // A fan over the polygon's vertices: GL hands back triangles here.
        for (GLint k = 1; k + 1 < count; ++k) {
          c.triangles.push_back(vertexAt(i));
          c.triangles.push_back(vertexAt(i + k * kVertex));
          c.triangles.push_back(vertexAt(i + (k + 1) * kVertex));
        }
        i += count * kVertex;
        break;
      }
      case GL_LINE_TOKEN:
      case GL_LINE_RESET_TOKEN:
        ++c.otherPrimitives;
        i += 2 * kVertex;
        break;
      case GL_POINT_TOKEN:
      case GL_BITMAP_TOKEN:
      case GL_DRAW_PIXEL_TOKEN:
      case GL_COPY_PIXEL_TOKEN:
        ++c.otherPrimitives;
        i += kVertex;
        break;
      case GL_PASS_THROUGH_TOKEN:
        ++i;
        break;
      default:
        std::fprintf(stderr, "unknown feedback token %d\n", token);
        std::exit(1);
    }
  }
  return c;
}

// Triangles the batched forest must give: 8 slices by one stack per segment
// (two triangles per quad), three eight-sided polygons per leaf (six each).
constexpr long kSegmentTriangles = 8 * 2;
long expectedTriangles() {
  const long segments[3] = {184, 189, 145};
  const long leaves[3] = {172, 186, 130};
  long n = 0;
  for (int k = 0; k < numTrees.load(); ++k) {
    const int t = trees[k]->getType();
    n += segments[t] * kSegmentTriangles + leaves[t] * 3 * 6;
  }
  return n;
}

// The capture cut back into the pieces the literal drawing draws one by one:
// runs of bark-coloured triangles are segments, the other runs leaves of 18. Returns the first vertex of every piece and, last, the
// vertex count.
std::vector<GLint> pieceStarts(const std::vector<FloorVertex>& v) {
  auto bark = [&](size_t tri) {
    const FloorVertex& p = v[3 * tri];
    return p.r > 0.29f && p.r < 0.31f && p.g > 0.19f && p.g < 0.21f && p.b < 0.01f;
  };
  std::vector<GLint> starts;
  const size_t triangles = v.size() / 3;
  size_t t = 0;
  while (t < triangles) {
    const bool isBark = bark(t);
    size_t end = t;
    while (end < triangles && bark(end) == isBark) ++end;
    const size_t piece = isBark ? kSegmentTriangles : 3 * 6;
    for (size_t p = t; p < end; p += piece) starts.push_back(static_cast<GLint>(3 * p));
    t = end;
  }
  starts.push_back(static_cast<GLint>(v.size()));
  return starts;
}

GLuint floorBuffer = 0;
GLsizei floorVertices = 0;
std::vector<GLint> pieces;

// Binds the floor's buffer as the vertex and colour arrays, with the
// model-view saved; unbindFloor undoes it.
void bindFloor() {
  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
  glBindBuffer(GL_ARRAY_BUFFER, floorBuffer);
  glEnableClientState(GL_VERTEX_ARRAY);
  glEnableClientState(GL_COLOR_ARRAY);
  glVertexPointer(3, GL_FLOAT, sizeof(FloorVertex), nullptr);
  glColorPointer(4, GL_FLOAT, sizeof(FloorVertex),
                 reinterpret_cast<const void*>(3 * sizeof(GLfloat)));
}

void unbindFloor() {
  glDisableClientState(GL_COLOR_ARRAY);
  glDisableClientState(GL_VERTEX_ARRAY);
  glBindBuffer(GL_ARRAY_BUFFER, 0);
  glPopMatrix();
}

void drawFloor() {
  bindFloor();
  glLoadIdentity();
  glDrawArrays(GL_TRIANGLES, 0, floorVertices);
  unbindFloor();
}

// The same buffer drawn piece by piece, with a model-view change between
// pieces as the forest has one between every segment and leaf: what the
// renderer charges for the number of draws alone.
void drawFloorPerPiece() {
  bindFloor();
  for (size_t i = 0; i + 1 < pieces.size(); ++i) {
    glLoadIdentity();
    glDrawArrays(GL_TRIANGLES, pieces[i], pieces[i + 1] - pieces[i]);
  }
  unbindFloor();
}

using Clock = std::chrono::steady_clock;

template <typename Draw>
void timedDraws(benchmark::State& state, Draw draw) {
  for (auto _ : state) {
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glFinish();
    const Clock::time_point start = Clock::now();
    draw();
    glFinish();
    state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
  }
}

template <typename B>
void repeat(B* b) {
  b->UseManualTime()
      ->Unit(benchmark::kMillisecond)
      ->Repetitions(kRepetitions)
      ->ComputeStatistics("min", MinTimeReporter::fastest)
      ->DisplayAggregatesOnly(true)
      ->MinTime(0.3);
}

// Counts the pixels the last draw left in the back buffer that are not the
// clear colour, to show that both draws cover the same part of the window.
long drawnPixels() {
  std::vector<unsigned char> px(static_cast<size_t>(m_width) * m_height * 3);
  glReadBuffer(GL_BACK);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, m_width, m_height, GL_RGB, GL_UNSIGNED_BYTE, px.data());
  long n = 0;
  for (size_t i = 0; i < px.size(); i += 3)
    if (px[i] != 128 || px[i + 1] != 176 || px[i + 2] != 252) ++n;
  return n;
}

// The scenes the frames are drawn in. The trees of the empty scene and of
// the growing tree are a row of their own, planted with the same seed as
// the forest's, so every scene can be set up again before each repetition.
enum class Scene { empty, growing, forest };
std::vector<Tree*> freshRow, forestRow;
pt3d forestEye(0, 0, 0);

void enter(Scene scene, DrawMode mode) {
  setDrawMode(mode);
  if (scene == Scene::forest) {
    trees = forestRow;
    currTree.store(numTrees.load());
    m_look_from.store(forestEye);
  } else {
    trees = freshRow;
    currTree.store(0);
    m_look_from.store(pt3d(0.0f, 0.0f, 0.8f));
    // Growing at its type's last level: the most it draws before it is done.
    const int depth = scene == Scene::growing ? trees[0]->finishedDepth() : 0;
    g_fastgrowth.store(static_cast<float>(depth));
    trees[0]->updateGrowth(0.3f);
  }
  reshapeFunc(m_width, m_height);
}

const char* sceneName(Scene s) {
  return s == Scene::empty ? "empty" : s == Scene::growing ? "growing" : "forest";
}
const char* modeName(DrawMode m) { return m == DrawMode::batched ? "batched" : "literal"; }
std::string frameBenchmark(Scene s, DrawMode m) {
  return std::string("frame/") + sceneName(s) + "/" + modeName(m);
}

// The frame as the piece draws it, swap included, waited for with glFinish.
void wholeFrame() {
  displayFunc();
  glFinish();
}

double processSeconds() {
  timespec t;
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + t.tv_nsec / 1e9;
}

struct Rate {
  double fps, cpuMsPerFrame;
};

// Frames back to back for about a second, as the unpaced piece draws them.
Rate frameRate(Scene s, DrawMode m) {
  enter(s, m);
  wholeFrame();
  const Clock::time_point start = Clock::now();
  const double cpu = processSeconds();
  int frames = 0;
  double wall = 0;
  while (wall < 1.0 || frames < 5) {
    wholeFrame();
    ++frames;
    wall = std::chrono::duration<double>(Clock::now() - start).count();
  }
  return {frames / wall, (processSeconds() - cpu) * 1000.0 / frames};
}

}  // namespace

int main(int argc, char** argv) {
  initializeInterleaved(argc, argv);

  XvfbServer xvfb;
  if (!xvfb.running()) {
    std::fprintf(stderr, "Xvfb could not be started\n");
    return 1;
  }
  int glutArgc = 1;
  char name[] = "arborvance_frame_bench";
  char* glutArgv[] = {name, nullptr};
  glutInit(&glutArgc, glutArgv);
  const int window = openLandscapeWindow();
  glutIdleFunc(nullptr);  // frames are drawn here, not by the window library
  std::srand(11);
  plantTrees();
  forestRow = trees;
  std::srand(11);
  trees.clear();
  plantTrees();
  freshRow = trees;
  uploadClouds();
  glDisable(GL_TEXTURE_2D);
  for (int i = 0; i < 5; ++i) glutMainLoopEvent();  // map, reshape, first frames

  // Every tree of the forest finished, with full-size leaves, and the eye
  // where the camera's glides leave it once the last tree is done.
  trees = forestRow;
  for (int k = 0; k < numTrees.load(); ++k) {
    trees[k]->updateGrowth(0.3f);
    trees[k]->draw(11);
  }
  currTree.store(numTrees.load());
  for (int k = 0; k < numTrees.load(); ++k) {
    g_moveback.store(true);
    while (g_moveback.load()) movecameraStep();
  }
  forestEye = m_look_from.load();
  enter(Scene::forest, DrawMode::batched);

  const Capture capture = captureForest();
  floorVertices = static_cast<GLsizei>(capture.triangles.size());
  pieces = pieceStarts(capture.triangles);
  glGenBuffers(1, &floorBuffer);
  glBindBuffer(GL_ARRAY_BUFFER, floorBuffer);
  glBufferData(GL_ARRAY_BUFFER, capture.triangles.size() * sizeof(FloorVertex),
               capture.triangles.data(), GL_STATIC_DRAW);
  glBindBuffer(GL_ARRAY_BUFFER, 0);

  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  drawForest();
  const long forestPixels = drawnPixels();
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  drawFloor();
  const long floorPixels = drawnPixels();

  const Scene scenes[] = {Scene::empty, Scene::growing, Scene::forest};
  const DrawMode modes[] = {DrawMode::immediate, DrawMode::batched};
  for (Scene sc : scenes)
    for (DrawMode m : modes)
      repeat(benchmark::RegisterBenchmark(frameBenchmark(sc, m).c_str(),
                                          [sc, m](benchmark::State& st) {
                                            enter(sc, m);
                                            for (auto _ : st) {
                                              const Clock::time_point t0 = Clock::now();
                                              wholeFrame();
                                              st.SetIterationTime(std::chrono::duration<double>(
                                                  Clock::now() - t0).count());
                                            }
                                          }));

  repeat(benchmark::RegisterBenchmark("trees/forest", [](benchmark::State& s) {
    enter(Scene::forest, DrawMode::batched);
    timedDraws(s, drawForest);
  }));
  repeat(benchmark::RegisterBenchmark("trees/floor_one_draw", [](benchmark::State& s) {
    enter(Scene::forest, DrawMode::batched);
    timedDraws(s, drawFloor);
  }));
  repeat(benchmark::RegisterBenchmark("trees/floor_draw_per_piece", [](benchmark::State& s) {
    enter(Scene::forest, DrawMode::batched);
    timedDraws(s, drawFloorPerPiece);
  }));

  MinTimeReporter reporter(MinTimeReporter::Clock::real);
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();

  std::printf("\nrenderer: %s\n", reinterpret_cast<const char*>(glGetString(GL_RENDERER)));
  std::printf("\nThe frame, swap included, fastest of %d interleaved repetitions (wall time, glFinish)\n",
              kRepetitions);
  struct Target {
    Scene scene;
    double most;
  };
  bool allRan = true;
  for (const Target& t : {Target{Scene::empty, 0.4}, Target{Scene::growing, 1.0},
                          Target{Scene::forest, 0.25}}) {
    const double literal = reporter.nanos(frameBenchmark(t.scene, DrawMode::immediate)) / 1e6;
    const double batched = reporter.nanos(frameBenchmark(t.scene, DrawMode::batched)) / 1e6;
    if (literal < 0 || batched < 0) {
      allRan = false;
      continue;
    }
    const double ratio = batched / literal;
    std::printf("%-8s batched %8.2f ms  literal %8.2f ms  ratio %5.2f  target <= %.2f  %s\n",
                sceneName(t.scene), batched, literal, ratio, t.most, ratio <= t.most ? "ok" : "MISSED");
  }
  if (allRan) {
    std::printf("\nFrames drawn back to back for a second each (swap included)\n");
    for (Scene sc : scenes) {
      const Rate literal = frameRate(sc, DrawMode::immediate);
      const Rate batched = frameRate(sc, DrawMode::batched);
      std::printf("%-8s batched %7.1f frames/s %7.2f ms CPU/frame   literal %7.1f frames/s %7.2f ms "
                  "CPU/frame\n",
                  sceneName(sc), batched.fps, batched.cpuMsPerFrame, literal.fps,
                  literal.cpuMsPerFrame);
    }
  }

  const double forest = reporter.nanos("trees/forest") / 1e6;
  const double floor = reporter.nanos("trees/floor_one_draw") / 1e6;
  const double perPiece = reporter.nanos("trees/floor_draw_per_piece") / 1e6;
  if (std::min({forest, floor, perPiece}) >= 0.0) {
    std::printf("\nThe batched forest's trees alone against their floor\n");
    std::printf("triangles captured %zu, expected %ld, other primitives %ld\n",
                capture.triangles.size() / 3, expectedTriangles(), capture.otherPrimitives);
    std::printf("pixels drawn: forest %ld, floor %ld\n", forestPixels, floorPixels);
    const double ratio = forest / floor;
    std::printf("%-34s %8.2f ms  floor %8.2f ms  ratio %5.2f  target <= 1.1  %s\n",
                "forest / one-draw floor", forest, floor, ratio, ratio <= 1.1 ? "ok" : "MISSED");
    std::printf("%-34s %8.2f ms  (%zu draws)  / one-draw floor %5.2f  forest / it %5.2f\n",
                "floor drawn piece by piece", perPiece, pieces.size() - 1, perPiece / floor,
                forest / perPiece);
  }

  glDeleteBuffers(1, &floorBuffer);
  glutDestroyWindow(window);
  glutExit();
  return 0;
}
