/*
 * Turns character keys into viewpoints, growth steps and the way out, all through values shared
 * with the rest of the program. Letters work in either case, and any other key changes nothing but
 * still asks for a redraw.
 */
#include "app/keyboard.h"

#include <GL/freeglut.h>

#include <cctype>
#include <cstdio>

#include "app/globals.h"
#include "app/growth_control.h"
#include "app/shutdown.h"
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
      g_fastgrowth.store(g_fastgrowth.load() + 1.0f);
      g_growth.store(0.0f);
      updateAllTrees(g_growth.load());
      break;
    // A step of 0.01 by hand: 0.3 becomes 0.31, while 0.495 passes 0.5, so growth goes back to 0
    // and g_fastgrowth rises by one, as "g" does at once.
    case 'h': {
      float g = static_cast<float>(g_growth.load() + 0.01);
      if (g >= 0.5f) {
        g_fastgrowth.store(g_fastgrowth.load() + 1.0f);
        g = 0.0f;
      }
      g_growth.store(g);
      updateAllTrees(g);
      break;
    }
    case 'q':
      // Does not return, so control never runs on into the default case.
      quitNow();
    default:
      break;
  }
  glutPostRedisplay();
}
