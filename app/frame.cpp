#include "app/frame.h"

#include <GL/freeglut.h>

#include <cmath>
#include <cstdio>

#include "app/globals.h"
#include "app/replant.h"
#include "tree/draw_mode.h"
#include "tree/tree.h"
#include "view/camera.h"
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

constexpr float kFullTurn = static_cast<float>(2 * M_PI);

// Rim of the hill: the parameter runs in radians up to 180, so the literal
// fan winds 28 times round the ellipse. Under the depth test only the first
// winding's fragments land, so the batched drawing stops at the first point
// past a full turn, which closes the gap to the start.
template <typename PerPoint>
void hillRim(float z, PerPoint beforeVertex) {
  const bool oneTurn = drawMode() == DrawMode::batched;
  for (float a = 0.0f; 180.0f > a; a = static_cast<float>(a + 0.1)) {
    const float x = static_cast<float>(30.0 * std::sin(a));
    const float y = static_cast<float>(10.0 * std::cos(a) - 9.0);
    beforeVertex(a);
    glVertex3f(x, y, z);
    if (oneTurn && a >= kFullTurn) break;
  }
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
  glDisable(GL_TEXTURE_2D);
  glPopMatrix();
  glMatrixMode(GL_MODELVIEW);
}

void drawSnow(int steps) {
  glMatrixMode(GL_TEXTURE);
  glPushMatrix();
  for (int i = 0; i < steps; ++i) snowOffset += 0.00001;
  glTranslatef(static_cast<float>(snowOffset), 0.0f, 0.0f);

  // Ground layer, in the faint colour the sky wall left current.
  glEnable(GL_TEXTURE_2D);
  glBindTexture(GL_TEXTURE_2D, ID[0]);
  texturedQuad(kGroundLayer);
  glDisable(GL_TEXTURE_2D);

  // The hill.
  glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
  glBegin(GL_TRIANGLE_FAN);
  glVertex3f(0.0f, -9.0f, -9.9f);
  hillRim(-9.9f, [](float) {});
  glEnd();

  // Its faint cloud overlay.
  glEnable(GL_TEXTURE_2D);
  glBindTexture(GL_TEXTURE_2D, ID[0]);
  glColor4f(1.0f, 1.0f, 1.0f, 0.09f);
  glBegin(GL_TRIANGLE_FAN);
  glVertex3f(0.0f, -9.0f, -9.8f);
  hillRim(-9.8f, [](float a) { glTexCoord2f(std::sin(a), std::cos(a)); });
  glEnd();
  glDisable(GL_TEXTURE_2D);

  glPopMatrix();
  glMatrixMode(GL_MODELVIEW);
}

void displayFunc() {
  composeFrame(1);
  glFlush();
  glutSwapBuffers();
}

void composeFrame(int motionSteps) {
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glLineWidth(1.0f);
  glPushMatrix();
  changeLookAt(m_look_from.load(), m_look_to, m_head_up);
  glTranslatef(0.0f, -0.5f, 0.0f);
  drawTerrain();
  drawTreeRow(motionSteps);
  drawClouds(motionSteps);
  drawSnow(motionSteps);
  glPopMatrix();
}
