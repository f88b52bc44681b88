#include "app/frame.h"

#include <GL/freeglut.h>

#include <cmath>
#include <cstdio>
#include <vector>

#include "app/batched_landscape.h"
#include "app/globals.h"
#include "app/hill_cut.h"
#include "app/hill_rim.h"
#include "app/replant.h"
#include "tree/draw_mode.h"
#include "tree/tree.h"
#include "view/camera.h"
#include "view/eye_position.h"
#include "view/window.h"

namespace {

// The texture offsets of the sky wall and of the ground layer and hill,
// moved a step per frame (a float and a double, summed step by step). Only
// their fractional part shows, the textures repeating.
float skyOffset = 0.0f;
double snowOffset = 0.0;

void placeTree(int k, int depth, int swingSteps) {
  glPushMatrix();
  glTranslatef(treepos[k], 0.0f, static_cast<float>(k));
  glRotatef(static_cast<float>(30 * k), 0.0f, 1.0f, 0.0f);
  trees[k]->draw(depth, swingSteps);
  glPopMatrix();
}

void drawTreeRow(int swingSteps) {
  // A withering forest draws its finished trees with fewer levels, and
  // one planted anew has all its trees to grow again (app/replant.h).
  const int mostLevels = tendForest();
  glPushMatrix();
  glScalef(0.5f, 0.5f, 0.5f);
  glTranslatef(0.0f, 0.5f, 0.0f);

  const int n = numTrees.load(std::memory_order_acquire);
  int current = currTree.load();
  const int finished = current < n ? current : n;
  for (int k = 0; k < finished; ++k) {
    const int depth = trees[k]->finishedDepth();
    placeTree(k, depth < mostLevels ? depth : mostLevels, swingSteps);
  }

  if (current < n) {
    if (trees[current]->isDone()) {
      placeTree(current, trees[current]->finishedDepth(), swingSteps);
      std::fprintf(stderr, "%d\n", current);
      ++current;
      currTree.store(current);
      g_fastgrowth.store(0.0f);
      g_growth.store(0.0f);
      g_moveback.store(true);
    }
    if (current < n) placeTree(current, static_cast<int>(g_fastgrowth.load()), swingSteps);
  }
  glPopMatrix();
}

struct TexturedVertex {
  float s, t, x, y, z;
};

const TexturedVertex kSkyWall[4] = {
    {1, 1, 10, 10, -10}, {0, 1, -10, 10, -10}, {0, 0, -10, -10, -10}, {1, 0, 10, -10, -10}};
// The wall from the ground's height up, its texture coordinates as on the
// whole wall.
const TexturedVertex kSkyAboveGround[4] = {
    {1, 1, 10, 10, -10}, {0, 1, -10, 10, -10}, {0, 0.5f, -10, 0, -10}, {1, 0.5f, 10, 0, -10}};
const TexturedVertex kGroundLayer[4] = {{1, 1, 10, 0.001f, -10},
                                        {0, 1, -10, 0.001f, -10},
                                        {0, 0, -10, 0.001f, 10},
                                        {1, 0, 10, 0.001f, 10}};

void texturedQuad(const TexturedVertex (&quad)[4]) {
  glBegin(GL_QUADS);
  for (const TexturedVertex& v : quad) {
    glTexCoord2f(v.s, v.t);
    glVertex3f(v.x, v.y, v.z);
  }
  glEnd();
}

// The sky wall spans x from -10 to 10, about where a 4:3 picture's view
// ends as the camera's glides leave it (the last glides see a little past
// it). A wider picture sees as much more to either side as it is wider, so
// there the wall reaches on past its sides, its clouds carried on at the
// same scale (the texture repeats), in a piece on either side, full height,
// half as far again as the width asks, for the eye the last glide leaves:
// the wall's own quad stays as it is, and a 4:3 picture, which draws no
// pieces, stays as it was.
void skyWallSides() {
  // The picture's size as the last view set it (view/window.h).
  if (m_height <= 0 || 3 * m_width <= 4 * m_height) return;
  const float reach = 15.0f * 3.0f * static_cast<float>(m_width) / (4.0f * static_cast<float>(m_height));
  const float edgeS = (10.0f - reach) / 20.0f;  // s at x = -reach; 1 - edgeS at x = reach
  const TexturedVertex left[4] = {
      {0, 1, -10, 10, -10}, {edgeS, 1, -reach, 10, -10}, {edgeS, 0, -reach, -10, -10}, {0, 0, -10, -10, -10}};
  const TexturedVertex right[4] = {
      {1 - edgeS, 1, reach, 10, -10}, {1, 1, 10, 10, -10}, {1, 0, 10, -10, -10}, {1 - edgeS, 0, reach, -10, -10}};
  texturedQuad(left);
  texturedQuad(right);
}

}  // namespace

void drawTerrain() {
  glPushMatrix();
  glScalef(10.0f, 10.0f, 10.0f);
  glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
  glBegin(GL_TRIANGLE_STRIP);
  glVertex3f(-1.0f, 0.0f, 1.0f);
  glVertex3f(-1.0f, 0.0f, -1.0f);
  glVertex3f(1.0f, 0.0f, 1.0f);
  glVertex3f(1.0f, 0.0f, -1.0f);
  glEnd();
  glPopMatrix();
}

float skyDrift() { return skyOffset; }
double snowDrift() { return snowOffset; }

void drawClouds(int steps) {
  glMatrixMode(GL_TEXTURE);
  glPushMatrix();
  glColor4f(1.0f, 1.0f, 1.0f, 0.08f);
  for (int i = 0; i < steps; ++i) skyOffset = static_cast<float>(skyOffset + 0.0005);
  glTranslatef(skyOffset, 0.0f, 0.0f);
  glEnable(GL_TEXTURE_2D);
  glBindTexture(GL_TEXTURE_2D, ID[0]);
  texturedQuad(kSkyWall);
  skyWallSides();
  glDisable(GL_TEXTURE_2D);
  glPopMatrix();
  glMatrixMode(GL_MODELVIEW);
}

namespace {

// Triangles of the hill's plane (three points each), with texture
// coordinates when `textured`.
void fanTriangles(float planeZ, bool textured, const std::vector<FanPoint>& triangles) {
  glBegin(GL_TRIANGLES);
  for (const FanPoint& p : triangles) {
    if (textured) glTexCoord2f(p.s, p.t);
    glVertex3f(p.x, p.y, planeZ);
  }
  glEnd();
}

// The later windings' slivers past the first (hill_rim.h) as triangles,
// three points each: the same in every frame and in both planes, so made
// once.
const std::vector<FanPoint>& laterWindingTriangles() {
  static const std::vector<FanPoint> triangles = [] {
    std::vector<FanPoint> made;
    forEachLaterWindingQuad([&made](const FanPoint& a, const FanPoint& b, const FanPoint& c) {
      made.insert(made.end(), {a, b, c});
    });
    return made;
  }();
  return triangles;
}

// The fan of one winding and the later windings' slivers as triangles, cut
// to what the ground leaves in sight from the eye at (x, y, z)
// (hill_cut.h); with texture coordinates when `textured`, the centre's then
// (1, 0) as the overlay's carries over.
void cutFan(float planeZ, bool textured, const pt3d& eye) {
  static std::vector<FanPoint> rim, triangles;
  rim.clear();
  triangles.clear();
  forEachRimPoint(true, [](float a, float x, float y) {
    rim.push_back({x, y, std::sin(a), std::cos(a)});
  });
  const float hidden = groundHidesDownTo(planeZ, eye.getX(), eye.getY(), eye.getZ());
  for (std::size_t i = 0; i + 1 < rim.size(); ++i)
    cutHiddenBelow(kHillCentre, rim[i], rim[i + 1], kGroundHalfWidth, hidden, triangles);
  const std::vector<FanPoint>& slivers = laterWindingTriangles();
  for (std::size_t i = 0; i + 2 < slivers.size(); i += 3)
    cutHiddenBelow(slivers[i], slivers[i + 1], slivers[i + 2], kGroundHalfWidth, hidden, triangles);
  fanTriangles(planeZ, textured, triangles);
}

// The hill and its faint cloud overlay, in the texture frame drawSnow sets
// up; all of the rim's windings, or the first and the slivers by which the
// later ones reach past it (hill_rim.h). With blendOverlay the overlay
// turns blending on for itself, in a frame that has it off, and gives its
// centre the texture coordinate that the ground layer, not drawn there,
// would have left. Given the eye in the
// scene frame, those cut to what the ground leaves in sight.
void drawHill(bool oneTurn, bool blendOverlay, const pt3d* cutFor = nullptr) {
  const bool cutHidden = cutFor != nullptr;
  glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
  if (cutHidden) {
    cutFan(-9.9f, false, *cutFor);
  } else {
    glBegin(GL_TRIANGLE_FAN);
    glVertex3f(0.0f, -9.0f, -9.9f);
    hillRim(-9.9f, oneTurn, [](float) {});
    glEnd();
    if (oneTurn) fanTriangles(-9.9f, false, laterWindingTriangles());
  }

  if (blendOverlay) glEnable(GL_BLEND);
  glEnable(GL_TEXTURE_2D);
  glBindTexture(GL_TEXTURE_2D, ID[0]);
  glColor4f(1.0f, 1.0f, 1.0f, 0.09f);
  if (cutHidden) {
    cutFan(-9.8f, true, *cutFor);
  } else {
    glBegin(GL_TRIANGLE_FAN);
    // The centre sets no texture coordinate: it carries the ground layer's last.
    if (blendOverlay) glTexCoord2f(1.0f, 0.0f);
    glVertex3f(0.0f, -9.0f, -9.8f);
    hillRim(-9.8f, oneTurn, [](float a) { glTexCoord2f(std::sin(a), std::cos(a)); });
    glEnd();
    if (oneTurn) fanTriangles(-9.8f, true, laterWindingTriangles());
  }
  glDisable(GL_TEXTURE_2D);
  if (blendOverlay) glDisable(GL_BLEND);
}

// The texture frame of the ground layer and the hill's overlay.
void beginSnowFrame(int steps) {
  glMatrixMode(GL_TEXTURE);
  glPushMatrix();
  for (int i = 0; i < steps; ++i) snowOffset += 0.00001;
  glTranslatef(static_cast<float>(snowOffset), 0.0f, 0.0f);
}

void endSnowFrame() {
  glPopMatrix();
  glMatrixMode(GL_MODELVIEW);
}

}  // namespace

void drawSnow(int steps) {
  beginSnowFrame(steps);

  // Ground layer, in the faint colour the sky wall left current.
  glEnable(GL_TEXTURE_2D);
  glBindTexture(GL_TEXTURE_2D, ID[0]);
  texturedQuad(kGroundLayer);
  glDisable(GL_TEXTURE_2D);

  drawHill(drawMode() == DrawMode::batched, false);
  endSnowFrame();
}

void displayFunc() {
  composeFrame(1);
  glFlush();
  glutSwapBuffers();
}

namespace {

// The hill's plane is z = const: a view direction with little z lies along it.
bool looksAlongTheHill(float forwardZ) { return std::fabs(forwardZ) < 0.5f; }

// The batched frame blends only the hill's overlay: the trees are opaque,
// and where the eye stands as it does in the piece the ground layer and the
// sky wall come blended already (batched_landscape.h). Elsewhere it draws
// the landscape as the literal frame does, the hill's fans one winding and
// the later ones' slivers.
//
// Past the first winding the later ones land only in their slivers under
// the depth test, except when the eye looks along the hill's plane (from
// the side or from above): there they tie the first in depth and land too,
// and the overlay blends in once for each, so the hill is drawn with all
// of them.
void composeBatched(int motionSteps, pt3d eye) {
  // The scene frame is the camera's moved down by half a unit.
  const pt3d e = composedEye(baseEye(), eye, m_look_to, m_head_up);
  const float x = e.getX(), y = e.getY() + 0.5f, z = e.getZ();
  if (!layersLieOverOneColour(x, y, z)) {
    drawTerrain();
    drawTreeRow(motionSteps);
    drawClouds(motionSteps);
    drawSnow(motionSteps);
    return;
  }
  glDisable(GL_BLEND);
  glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
  // The ground layer's quad, which lies over the ground wherever it shows,
  // opaque: the ground under it need not be drawn.
  beginSnowFrame(motionSteps);
  glEnable(GL_TEXTURE_2D);
  glBindTexture(GL_TEXTURE_2D, groundOverWhite());
  texturedQuad(kGroundLayer);
  glDisable(GL_TEXTURE_2D);
  endSnowFrame();

  drawTreeRow(motionSteps);

  glMatrixMode(GL_TEXTURE);
  glPushMatrix();
  for (int i = 0; i < motionSteps; ++i) skyOffset = static_cast<float>(skyOffset + 0.0005);
  glTranslatef(skyOffset, 0.0f, 0.0f);
  glEnable(GL_TEXTURE_2D);
  glBindTexture(GL_TEXTURE_2D, skyOverClearColour());
  glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
  texturedQuad(groundHidesDownTo(-10.0f, x, y, z) <= -10.0f ? kSkyAboveGround : kSkyWall);
  // Beside the ground's square nothing hides the wall below the ground's
  // plane but what the depth test finds.
  skyWallSides();
  glDisable(GL_TEXTURE_2D);
  glPopMatrix();
  glMatrixMode(GL_MODELVIEW);

  const pt3d ahead = composedForward(baseEye(), eye, m_look_to, m_head_up);
  const bool oneTurn = !looksAlongTheHill(ahead.getZ());
  const pt3d sceneEye(x, y, z);
  beginSnowFrame(0);
  // Cut where the ground hides some of it, which it does in both planes or neither.
  const bool cut = oneTurn && groundHidesDownTo(-9.8f, x, y, z) < 0.0f;
  drawHill(oneTurn, true, cut ? &sceneEye : nullptr);
  endSnowFrame();
  glEnable(GL_BLEND);
}

}  // namespace

void composeFrame(int motionSteps) {
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glLineWidth(1.0f);
  glPushMatrix();
  const pt3d eye = m_look_from.load();
  changeLookAt(eye, m_look_to, m_head_up);
  glTranslatef(0.0f, -0.5f, 0.0f);
  if (drawMode() == DrawMode::batched) {
    composeBatched(motionSteps, eye);
  } else {
    drawTerrain();
    drawTreeRow(motionSteps);
    drawClouds(motionSteps);
    drawSnow(motionSteps);
  }
  glPopMatrix();
}
