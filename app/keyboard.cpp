/*
 * Turns a key press into a change of shared state and then asks for a redraw. A viewpoint key
 * stores a new m_look_from, while the growth keys work on g_growth and g_fastgrowth, which other
 * threads use too, and hand the resulting level to the trees.
 */
#include "app/keyboard.h"

#include <GL/freeglut.h>

#include <cctype>
#include <cstdio>

#include "app/globals.h"
#include "app/growth_control.h"
#include "app/shutdown.h"
#include "core/atomic_add.h"
#include "view/camera.h"

void quitNow() { shutDown(1); }

namespace {
void lookFrom(float x, float y, float z, const char* message) {
  m_look_from.store(pt3d(x, y, z));
  std::fprintf(stderr, "%s\n", message);
}
}  // namespace

void keyboardFunc(unsigned char key, int, int) {
  switch (std::tolower(key)) {
    case 'b':
      lookFrom(0.0f, 0.0f, -1.0f, "Looking from the back");
      break;
    case 'f':
      lookFrom(0.0f, 0.0f, 1.0f, "Looking from the front");
      break;
    case 'l':
      lookFrom(-1.0f, 0.0f, 0.0f, "Looking from the left");
      break;
    case 'r':
      lookFrom(1.0f, 0.0f, 0.0f, "Looking from the right");
      break;
    case 't':
      lookFrom(0.0f, 1.0f, -0.02f, "Looking from the top -- kind of");
      break;
    case 'g':
      addToAtomic(g_fastgrowth, 1.0);
      g_growth.store(0.0f);
      updateAllTrees(g_growth.load());
      break;
    case 'h': {
      // One step, so the growth thread's own step in between is kept.
      bool level = false;
      // Adding 0.01 to 0.3 keeps about 0.31; a sum of 0.5 or more stores 0 and reports a depth
      // step. Assigning level on each call keeps it matched to the value computed last.
      const float g = updateAtomic(g_growth, [&level](float old) {
        const float grown = static_cast<float>(old + 0.01);
        level = grown >= kDepthStepLevel;
        return level ? 0.0f : grown;
      });
      if (level) addToAtomic(g_fastgrowth, 1.0);
      updateAllTrees(g);
      break;
    }
    case 'q':
      // No break is needed, since quitNow does not return.
      quitNow();
    default:
      break;
  }
  glutPostRedisplay();
}
