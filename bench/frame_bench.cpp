// The frame in the piece's window on a private 1920 x 1080 Xvfb, at the
// window's size (1000 x 750) and full screen, drawn batched (the piece's
// way) against the literal drawing (ARBORVANCE_DRAW=immediate), in one run
// with the repetitions interleaved: the empty scene, one growing tree and
// the full forest (twenty finished trees with full-size leaves, seen as the
// piece shows them once the camera's glides are done), each a whole frame up
// to the buffer swap.
//
// Then, at each size, where a frame's time goes and what it is held to: the
// floor (a clear and the swap; one full-window textured quad, the landscape
// at its cheapest; that quad with the forest's triangles in one draw), each
// layer of the frame alone, and frames per second and CPU time per frame
// (the process's own, every thread) of the scenes and the floors, drawn
// back to back and paced at 60 frames per second.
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

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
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
#include "view/full_screen.h"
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

// Triangles the batched forest gives with every segment a whole tube: 8
// slices by one stack per segment (two triangles per quad), three
// eight-sided polygons per leaf (six each). Seen from the side, a segment
// that covers a pixel and a half or less is drawn as its outline in fewer.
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
GLuint layerBuffer = 0;  // the same triangles, the bark first, then the leaves
GLsizei floorVertices = 0;
std::vector<GLint> pieces;

// Binds the floor's buffer as the vertex and colour arrays, with the
// model-view saved; unbindFloor undoes it.
void bindFloor(GLuint buffer = floorBuffer) {
  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
  glBindBuffer(GL_ARRAY_BUFFER, buffer);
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

// The piece sets its base view once, at the window's first reshape, with
// the camera where it starts; the glides then move the eye on from there.
const pt3d kStartEye(0.0f, 0.0f, 0.8f);

void enter(Scene scene, DrawMode mode) {
  setDrawMode(mode);
  m_look_from.store(kStartEye);
  reshapeFunc(m_width, m_height);
  if (scene == Scene::forest) {
    trees = forestRow;
    currTree.store(numTrees.load());
    m_look_from.store(forestEye);
  } else {
    trees = freshRow;
    currTree.store(0);
    // Growing at its type's last level: the most it draws before it is done.
    const int depth = scene == Scene::growing ? trees[0]->finishedDepth() : 0;
    g_fastgrowth.store(static_cast<float>(depth));
    trees[0]->updateGrowth(0.3f);
  }
}

const char* sceneName(Scene s) {
  return s == Scene::empty ? "empty" : s == Scene::growing ? "growing" : "forest";
}
const char* modeName(DrawMode m) { return m == DrawMode::batched ? "batched" : "literal"; }

struct Size {
  bool fullScreen;
  int width, height;
  const char* name;
};
const Size kSizes[] = {{false, 1000, 750, "1000x750"}, {true, 1920, 1080, "1920x1080"}};

std::string frameBenchmark(Scene s, DrawMode m, const Size& size) {
  return std::string("frame/") + sceneName(s) + "/" + modeName(m) + "/" + size.name;
}
std::string treesBenchmark(const char* what, const Size& size) {
  return std::string("trees/") + what + "/" + size.name;
}

// The window at the size, as --fullscreen and F11 make it, once the
// reshape has come through.
bool resize(const Size& size) {
  setFullScreen(size.fullScreen);
  for (int i = 0; i < 500; ++i) {
    glutMainLoopEvent();
    if (m_width == size.width && m_height == size.height) return true;
    usleep(10000);
  }
  return false;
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

// One full-window quad of the cloud texture, opaque: the whole landscape at
// the least a textured picture of the window can cost. At the far end of
// the depth range, so what is drawn after it lands in front.
void texturedQuad() {
  glMatrixMode(GL_PROJECTION);
  glPushMatrix();
  glLoadIdentity();
  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
  glLoadIdentity();
  glDisable(GL_BLEND);
  glEnable(GL_TEXTURE_2D);
  glBindTexture(GL_TEXTURE_2D, ID[0]);
  glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
  const float z = 0.999f;
  glBegin(GL_QUADS);
  glTexCoord2f(0, 0);
  glVertex3f(-1, -1, z);
  glTexCoord2f(1, 0);
  glVertex3f(1, -1, z);
  glTexCoord2f(1, 1);
  glVertex3f(1, 1, z);
  glTexCoord2f(0, 1);
  glVertex3f(-1, 1, z);
  glEnd();
  glDisable(GL_TEXTURE_2D);
  glEnable(GL_BLEND);
  glPopMatrix();
  glMatrixMode(GL_PROJECTION);
  glPopMatrix();
  glMatrixMode(GL_MODELVIEW);
}

// The floors, each a whole frame with the clear and the swap.
void clearFrame() {
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glutSwapBuffers();
  glFinish();
}
void quadFrame() {
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  texturedQuad();
  glutSwapBuffers();
  glFinish();
}
void floorFrame() {
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  texturedQuad();
  drawFloor();
  glutSwapBuffers();
  glFinish();
}

// The captured forest's bark and leaves, each a range of the floor's buffer.
struct Range {
  GLint first = 0;
  GLsizei count = 0;
};
Range barkRange, leafRange;
void drawFloorRange(const Range& r) {
  bindFloor(layerBuffer);
  glLoadIdentity();
  glDrawArrays(GL_TRIANGLES, r.first, r.count);
  unbindFloor();
}

// The scene frame of composeFrame (camera, then down half a unit), for
// drawing one piece of the landscape alone.
template <typename Draw>
void inSceneFrame(Draw draw) {
  glPushMatrix();
  changeLookAt(m_look_from.load(), m_look_to, m_head_up);
  glTranslatef(0.0f, -0.5f, 0.0f);
  draw();
  glPopMatrix();
}

struct Cost {
  double wallMs = 1e30, cpuMs = 1e30;
};

// Wall and CPU time per frame of `frames` draws, each after a clear, no
// swap, waited for once at the end; the fastest of the rounds kept apart
// for each clock.
template <typename Draw>
void measure(Cost& c, Draw draw, int frames) {
  glFinish();
  const Clock::time_point start = Clock::now();
  const double cpu = processSeconds();
  for (int i = 0; i < frames; ++i) {
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    draw();
  }
  glFinish();
  const double wall = std::chrono::duration<double>(Clock::now() - start).count();
  c.wallMs = std::min(c.wallMs, wall * 1000.0 / frames);
  c.cpuMs = std::min(c.cpuMs, (processSeconds() - cpu) * 1000.0 / frames);
}

struct Rate {
  double fps = 0, cpuMsPerFrame = 0;
};

// Whole frames for about a second, back to back as the unpaced piece draws
// them (pace 0), or each started on a tick of `pace` frames per second and
// the thread asleep in between, as the piece's timer paces them.
template <typename Frame>
Rate frameRate(Frame frame, int pace) {
  frame();
  const Clock::time_point start = Clock::now();
  const double cpu = processSeconds();
  int frames = 0;
  double wall = 0;
  while (wall < 1.0 || frames < 5) {
    frame();
    ++frames;
    if (pace > 0) std::this_thread::sleep_until(start + std::chrono::duration_cast<Clock::duration>(
                                                            std::chrono::duration<double>(
                                                                static_cast<double>(frames) / pace)));
    wall = std::chrono::duration<double>(Clock::now() - start).count();
  }
  return {frames / wall, (processSeconds() - cpu) * 1000.0 / frames};
}

// The better of two runs: the one less disturbed by other work.
template <typename Frame>
Rate bestRate(Frame frame, int pace) {
  const Rate a = frameRate(frame, pace), b = frameRate(frame, pace);
  return a.cpuMsPerFrame <= b.cpuMsPerFrame ? a : b;
}

void registerFrames(const Size& size) {
  const Scene scenes[] = {Scene::empty, Scene::growing, Scene::forest};
  const DrawMode modes[] = {DrawMode::immediate, DrawMode::batched};
  for (Scene sc : scenes)
    for (DrawMode m : modes)
      repeat(benchmark::RegisterBenchmark(frameBenchmark(sc, m, size).c_str(),
                                          [sc, m](benchmark::State& st) {
                                            enter(sc, m);
                                            for (auto _ : st) {
                                              const Clock::time_point t0 = Clock::now();
                                              wholeFrame();
                                              st.SetIterationTime(std::chrono::duration<double>(
                                                  Clock::now() - t0).count());
                                            }
                                          }));

  repeat(benchmark::RegisterBenchmark(treesBenchmark("forest", size).c_str(), [](benchmark::State& s) {
    enter(Scene::forest, DrawMode::batched);
    timedDraws(s, drawForest);
  }));
  repeat(benchmark::RegisterBenchmark(treesBenchmark("floor_one_draw", size).c_str(),
                                      [](benchmark::State& s) {
                                        enter(Scene::forest, DrawMode::batched);
                                        timedDraws(s, drawFloor);
                                      }));
  repeat(benchmark::RegisterBenchmark(treesBenchmark("floor_draw_per_piece", size).c_str(),
                                      [](benchmark::State& s) {
                                        enter(Scene::forest, DrawMode::batched);
                                        timedDraws(s, drawFloorPerPiece);
                                      }));
}

void reportFrames(const MinTimeReporter& reporter, const Size& size) {
  std::printf("\n%s: the frame, swap included, fastest of %d interleaved repetitions (wall time, "
              "glFinish)\n",
              size.name, kRepetitions);
  struct Target {
    Scene scene;
    double most;
  };
  for (const Target& t : {Target{Scene::empty, 0.4}, Target{Scene::growing, 1.0},
                          Target{Scene::forest, 0.25}}) {
    const double literal = reporter.nanos(frameBenchmark(t.scene, DrawMode::immediate, size)) / 1e6;
    const double batched = reporter.nanos(frameBenchmark(t.scene, DrawMode::batched, size)) / 1e6;
    if (literal < 0 || batched < 0) continue;
    const double ratio = batched / literal;
    std::printf("%-8s batched %8.2f ms  literal %8.2f ms  ratio %5.2f  target <= %.2f  %s\n",
                sceneName(t.scene), batched, literal, ratio, t.most, ratio <= t.most ? "ok" : "MISSED");
  }
  const double forest = reporter.nanos(treesBenchmark("forest", size)) / 1e6;
  const double floor = reporter.nanos(treesBenchmark("floor_one_draw", size)) / 1e6;
  const double perPiece = reporter.nanos(treesBenchmark("floor_draw_per_piece", size)) / 1e6;
  if (std::min({forest, floor, perPiece}) >= 0.0) {
    const double ratio = forest / floor;
    std::printf("%-34s %8.2f ms  floor %8.2f ms  ratio %5.2f  target <= 1.1  %s\n",
                "trees alone / one-draw floor", forest, floor, ratio, ratio <= 1.1 ? "ok" : "MISSED");
    std::printf("%-34s %8.2f ms  (%zu draws)  / one-draw floor %5.2f  forest / it %5.2f\n",
                "floor drawn piece by piece", perPiece, pieces.size() - 1, perPiece / floor,
                forest / perPiece);
  }
}

// Each piece of the frame alone after a clear, no swap, in both drawings
// where they differ; the clear's own cost is the first line.
void reportLayers(const Size& size) {
  struct Layer {
    const char* name;
    DrawMode mode;
    std::function<void()> draw;
    Scene scene;
    Cost cost;
  };
  std::vector<Layer> layers;
  const auto add = [&](const char* name, DrawMode mode, std::function<void()> draw,
                       Scene scene = Scene::empty) {
    layers.push_back({name, mode, std::move(draw), scene, Cost{}});
  };
  add("clear", DrawMode::batched, [] {});
  add("full-window textured quad", DrawMode::batched, texturedQuad);
  for (DrawMode m : {DrawMode::immediate, DrawMode::batched}) {
    add("ground", m, [] { inSceneFrame([] { drawTerrain(); }); });
    add("sky wall", m, [] { inSceneFrame([] { drawClouds(); }); });
    add("snow: ground layer, hill, overlay", m, [] { inSceneFrame([] { drawSnow(); }); });
    add("landscape (the empty frame)", m, [] { composeFrame(1); });
  }
  add("bark (captured, one draw)", DrawMode::batched, [] { drawFloorRange(barkRange); });
  add("leaves (captured, one draw)", DrawMode::batched, [] { drawFloorRange(leafRange); });
  add("forest's trees (the piece's draws)", DrawMode::batched, drawForest, Scene::forest);
  for (int round = 0; round < 5; ++round)
    for (Layer& l : layers) {
      enter(l.scene, l.mode);
      measure(l.cost, l.draw, 10);
    }
  std::printf("\n%s: each piece alone after a clear, no swap (fastest of 5 rounds of 10)\n", size.name);
  std::printf("%-36s %-8s %9s %9s %12s\n", "piece", "drawing", "wall ms", "CPU ms", "CPU - clear");
  const double clear = layers[0].cost.cpuMs;
  for (const Layer& l : layers)
    std::printf("%-36s %-8s %9.2f %9.2f %12.2f\n", l.name, modeName(l.mode), l.cost.wallMs,
                l.cost.cpuMs, l.cost.cpuMs - clear);
}

struct Figures {
  Rate forestPaced, floorPaced, emptyPaced, quadPaced;
  Rate floorUnpaced;
};

Figures reportRates(const Size& size) {
  struct Item {
    const char* name;
    std::function<void()> setUp;
    std::function<void()> frame;
    Rate paced, unpaced;
  };
  std::vector<Item> items = {
      {"empty scene, batched", [] { enter(Scene::empty, DrawMode::batched); }, wholeFrame, {}, {}},
      {"empty scene, literal", [] { enter(Scene::empty, DrawMode::immediate); }, wholeFrame, {}, {}},
      {"full forest, batched", [] { enter(Scene::forest, DrawMode::batched); }, wholeFrame, {}, {}},
      {"full forest, literal", [] { enter(Scene::forest, DrawMode::immediate); }, wholeFrame, {}, {}},
      {"floor: clear and swap", [] { enter(Scene::forest, DrawMode::batched); }, clearFrame, {}, {}},
      {"floor: textured quad and swap", [] { enter(Scene::forest, DrawMode::batched); }, quadFrame,
       {}, {}},
      {"floor: quad, forest in one draw, swap", [] { enter(Scene::forest, DrawMode::batched); },
       floorFrame, {}, {}},
  };
  for (Item& it : items) {
    it.setUp();
    it.unpaced = bestRate(it.frame, 0);
    it.paced = bestRate(it.frame, 60);
  }
  std::printf("\n%s: whole frames for a second, the better of two runs; CPU time is the "
              "process's own, every thread\n",
              size.name);
  std::printf("%-40s %10s %8s %10s   %10s %8s %10s\n", "", "paced f/s", "cores", "CPU ms/f",
              "back2back", "cores", "CPU ms/f");
  for (const Item& it : items)
    std::printf("%-40s %10.1f %8.2f %10.2f   %10.1f %8.2f %10.2f\n", it.name, it.paced.fps,
                it.paced.fps * it.paced.cpuMsPerFrame / 1000, it.paced.cpuMsPerFrame,
                it.unpaced.fps, it.unpaced.fps * it.unpaced.cpuMsPerFrame / 1000,
                it.unpaced.cpuMsPerFrame);
  return {items[2].paced, items[6].paced, items[0].paced, items[5].paced, items[6].unpaced};
}

// The climax against its floor at this size: at least 99 % of the pace
// where the floor drawn back to back keeps it, otherwise a frame within
// 1.25 times the floor's; CPU time per frame within 1.25 times the floor's
// at the pace. And in the window the empty scene within twice the CPU time
// of one textured quad and the swap.
void reportTargets(const Size& size, const Figures& f) {
  std::printf("\n%s: targets\n", size.name);
  const bool paceAllowed = f.floorUnpaced.fps >= 0.99 * 60;
  if (paceAllowed) {
    std::printf("forest paced %6.1f frames/s  target >= 59.4 (the floor draws %.1f back to back)  %s\n",
                f.forestPaced.fps, f.floorUnpaced.fps, f.forestPaced.fps >= 59.4 ? "ok" : "MISSED");
  } else {
    const double frameMs = 1000 / f.forestPaced.fps, floorMs = 1000 / f.floorUnpaced.fps;
    const double ratio = frameMs / floorMs;
    std::printf("forest paced %6.2f ms a frame, floor %6.2f ms back to back (below the pace)  ratio "
                "%5.2f  target <= 1.25  %s\n",
                frameMs, floorMs, ratio, ratio <= 1.25 ? "ok" : "MISSED");
  }
  const double cpuRatio = f.forestPaced.cpuMsPerFrame / f.floorPaced.cpuMsPerFrame;
  std::printf("forest paced %6.2f ms CPU a frame, floor %6.2f  ratio %5.2f  target <= 1.25  %s\n",
              f.forestPaced.cpuMsPerFrame, f.floorPaced.cpuMsPerFrame, cpuRatio,
              cpuRatio <= 1.25 ? "ok" : "MISSED");
  if (!size.fullScreen) {
    const double ratio = f.emptyPaced.cpuMsPerFrame / f.quadPaced.cpuMsPerFrame;
    std::printf("empty paced  %6.2f ms CPU a frame, textured quad and swap %6.2f  ratio %5.2f  target "
                "<= 2  %s\n",
                f.emptyPaced.cpuMsPerFrame, f.quadPaced.cpuMsPerFrame, ratio, ratio <= 2 ? "ok" : "MISSED");
  }
}

}  // namespace

int main(int argc, char** argv) {
  initializeInterleaved(argc, argv);

  XvfbServer xvfb("1920x1080x24");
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
  m_look_from.store(kStartEye);
  for (int k = 0; k < numTrees.load(); ++k) {
    g_moveback.store(true);
    while (g_moveback.load()) movecameraStep();
  }
  forestEye = m_look_from.load();
  if (!resize(kSizes[0])) {
    std::fprintf(stderr, "the window did not take its size\n");
    return 1;
  }
  enter(Scene::forest, DrawMode::batched);

  const Capture capture = captureForest();
  floorVertices = static_cast<GLsizei>(capture.triangles.size());
  pieces = pieceStarts(capture.triangles);
  // The capture holds the trees one after the other, each its bark, then
  // its leaves: sorted apart, bark first, for the two layers.
  {
    std::vector<FloorVertex> bark, leaves;
    for (size_t i = 0; i + 2 < capture.triangles.size(); i += 3) {
      const FloorVertex& p = capture.triangles[i];
      const bool isBark = p.r > 0.29f && p.r < 0.31f && p.g > 0.19f && p.g < 0.21f && p.b < 0.01f;
      (isBark ? bark : leaves).insert((isBark ? bark : leaves).end(), &capture.triangles[i],
                                      &capture.triangles[i] + 3);
    }
    barkRange = {0, static_cast<GLsizei>(bark.size())};
    leafRange = {static_cast<GLint>(bark.size()), static_cast<GLsizei>(leaves.size())};
    bark.insert(bark.end(), leaves.begin(), leaves.end());
    glGenBuffers(1, &floorBuffer);
    glBindBuffer(GL_ARRAY_BUFFER, floorBuffer);
    glBufferData(GL_ARRAY_BUFFER, capture.triangles.size() * sizeof(FloorVertex),
                 capture.triangles.data(), GL_STATIC_DRAW);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glGenBuffers(1, &layerBuffer);
    glBindBuffer(GL_ARRAY_BUFFER, layerBuffer);
    glBufferData(GL_ARRAY_BUFFER, bark.size() * sizeof(FloorVertex), bark.data(), GL_STATIC_DRAW);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
  }

  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  drawForest();
  const long forestPixels = drawnPixels();
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  drawFloor();
  const long floorPixels = drawnPixels();
  std::printf("renderer: %s\n", reinterpret_cast<const char*>(glGetString(GL_RENDERER)));
  std::printf("forest: triangles captured %zu, as whole tubes %ld, other primitives %ld; pixels drawn at "
              "%s: forest %ld, floor %ld\n",
              capture.triangles.size() / 3, expectedTriangles(), capture.otherPrimitives,
              kSizes[0].name, forestPixels, floorPixels);

  for (const Size& size : kSizes) {
    if (!resize(size)) {
      std::fprintf(stderr, "the window did not take the size %s\n", size.name);
      return 1;
    }
    MinTimeReporter reporter(MinTimeReporter::Clock::real);
    registerFrames(size);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::ClearRegisteredBenchmarks();
    reportFrames(reporter, size);
    reportLayers(size);
    reportTargets(size, reportRates(size));
    std::fflush(stdout);
  }
  benchmark::Shutdown();

  glDeleteBuffers(1, &floorBuffer);
  glDeleteBuffers(1, &layerBuffer);
  glutDestroyWindow(window);
  glutExit();
  return 0;
}
