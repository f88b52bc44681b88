// Time to draw the full forest (twenty finished trees with full-size
// leaves) in the piece's window on a private Xvfb, against the floor: the
// very same triangles, captured once from the forest through GL feedback,
// drawn from one vertex buffer in one call.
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
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "app/globals.h"
#include "app/open_window.h"
#include "app/startup.h"
#include "bench/min_time_reporter.h"
#include "tests/support/xvfb_server.h"
#include "tree/tree.h"
#include "view/camera.h"
#include "view/window.h"

namespace {

constexpr int kRepetitions = 12;
constexpr float kCaptureHalfWidth = 100.0f;  // eye-space half extent that the capture keeps

int finishedDepth(const Tree& t) { return t.getType() == 1 ? 6 : 10; }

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
    trees[k]->draw(finishedDepth(*trees[k]));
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

// Triangles the forest must give: 8 slices by 8 stacks per segment (two
// triangles per quad), three eight-sided polygons per leaf (six each).
long expectedTriangles() {
  const long segments[3] = {184, 189, 145};
  const long leaves[3] = {172, 186, 130};
  long n = 0;
  for (int k = 0; k < numTrees.load(); ++k) {
    const int t = trees[k]->getType();
    n += segments[t] * 8 * 8 * 2 + leaves[t] * 3 * 6;
  }
  return n;
}

// The capture cut back into the pieces the forest draws one by one: runs
// of bark-coloured triangles are segments of 128 triangles each, the other
// runs leaves of 18. Returns the first vertex of every piece and, last, the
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
    const size_t piece = isBark ? 8 * 8 * 2 : 3 * 6;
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
  std::srand(11);
  plantTrees();
  uploadClouds();
  glDisable(GL_TEXTURE_2D);
  for (int i = 0; i < 5; ++i) glutMainLoopEvent();  // map, reshape, first frames

  // Every tree finished, with full-size leaves, and the eye where the
  // camera's glides leave it once the last tree is done.
  for (int k = 0; k < numTrees.load(); ++k) {
    trees[k]->updateGrowth(0.3f);
    trees[k]->draw(11);
  }
  currTree.store(numTrees.load());
  for (int k = 0; k < numTrees.load(); ++k) {
    g_moveback.store(true);
    while (g_moveback.load()) movecameraStep();
  }
  reshapeFunc(m_width, m_height);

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

  repeat(benchmark::RegisterBenchmark("frame/forest", [](benchmark::State& s) {
    timedDraws(s, drawForest);
  }));
  repeat(benchmark::RegisterBenchmark("frame/floor_one_draw", [](benchmark::State& s) {
    timedDraws(s, drawFloor);
  }));

  repeat(benchmark::RegisterBenchmark("frame/floor_draw_per_piece", [](benchmark::State& s) {
    timedDraws(s, drawFloorPerPiece);
  }));

  MinTimeReporter reporter(MinTimeReporter::Clock::real);
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();

  const double forest = reporter.nanos("frame/forest") / 1e6;
  const double floor = reporter.nanos("frame/floor_one_draw") / 1e6;
  std::printf("\nThe frame: the full forest, fastest of %d repetitions (wall time, glFinish)\n",
              kRepetitions);
  std::printf("renderer: %s\n", reinterpret_cast<const char*>(glGetString(GL_RENDERER)));
  std::printf("triangles captured %zu, expected %ld, other primitives %ld\n",
              capture.triangles.size() / 3, expectedTriangles(), capture.otherPrimitives);
  std::printf("pixels drawn: forest %ld, floor %ld\n", forestPixels, floorPixels);
  const double perPiece = reporter.nanos("frame/floor_draw_per_piece") / 1e6;
  const double ratio = forest / floor;
  if (std::min({forest, floor, perPiece}) < 0.0) return 0;  // filtered out
  std::printf("%-34s %8.2f ms  floor %8.2f ms  ratio %5.2f  target <= 1.1  %s\n",
              "forest / one-draw floor", forest, floor, ratio, ratio <= 1.1 ? "ok" : "MISSED");
  std::printf("%-34s %8.2f ms  (%zu draws)  / one-draw floor %5.2f  forest / it %5.2f\n",
              "floor drawn piece by piece", perPiece, pieces.size() - 1, perPiece / floor,
              forest / perPiece);

  glDeleteBuffers(1, &floorBuffer);
  glutDestroyWindow(window);
  glutExit();
  return 0;
}
