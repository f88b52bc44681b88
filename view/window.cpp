/*
 * Sets the window's callbacks and GL state and keeps projection and base view fitted to its size.
 * A resize goes through reshapeFunc to setView, which loads the base look-at and records its eye
 * for baseEye. The arrow keys only store a new eye, which enters the base at the next setView.
 * initialize needs a current GLUT window, as the callbacks and state attach to it.
 */
#include "view/window.h"

#include <GL/freeglut.h>
#include <GL/glu.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "app/keyboard.h"
#include "view/camera.h"
#include "view/full_screen.h"

void initialize() {
  glutIdleFunc(idleFunc);
  glutReshapeFunc(reshapeFunc);
  glutKeyboardFunc(keyboardFunc);
  glutSpecialFunc(specialFunc);
  setSceneState();
  std::srand(static_cast<unsigned>(std::time(nullptr)));
}

void setSceneState() {
  glClearColor(kClearColour[0], kClearColour[1], kClearColour[2], kClearColour[3]);
  glShadeModel(GL_SMOOTH);
  glEnable(GL_DEPTH_TEST);
  glFrontFace(GL_CCW);
  glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
  glEnable(GL_BLEND);
  // With depth testing on too, a see-through surface hides whatever is drawn behind it later, so
  // farther things have to be drawn first.
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glEnable(GL_LINE_SMOOTH);
  glEnable(GL_POINT_SMOOTH);
  glHint(GL_LINE_SMOOTH_HINT, GL_NICEST);
  glHint(GL_POINT_SMOOTH_HINT, GL_NICEST);
  glHint(GL_PERSPECTIVE_CORRECTION_HINT, GL_NICEST);
  glHint(GL_POLYGON_SMOOTH_HINT, GL_NICEST);
  glEnable(GL_TEXTURE_2D);
}

namespace {
pt3d lastReshapeEye(0.0f, 0.0f, 0.8f);
}  // namespace

pt3d baseEye() { return lastReshapeEye; }

void idleFunc() { glutPostRedisplay(); }

void changeLookAt(pt3d from, pt3d to, pt3d up) {
  gluLookAt(from.getX(), from.getY(), from.getZ(), to.getX(), to.getY(), to.getZ(), up.getX(),
            up.getY(), up.getZ());
}

void reshapeFunc(int width, int height) { setView(width, height, kFieldOfView); }

void setView(int width, int height, double fieldOfView) {
  m_width = width;
  m_height = height;
  glViewport(0, 0, width, height);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  // A window shrunk to no height would give an infinite aspect ratio.
  const float aspect = height > 0 ? static_cast<float>(m_width) / static_cast<float>(m_height) : 1.0f;
  gluPerspective(fieldOfView, aspect, 0.1, 300.0);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  // Loaded once for both uses, so baseEye gives exactly the eye in this matrix even if m_look_from
  // changes meanwhile.
  lastReshapeEye = m_look_from.load();
  changeLookAt(lastReshapeEye, m_look_to, m_head_up);
}

double fieldOfViewKeepingFraming(int width, int height) {
  const double framing = static_cast<double>(kWindowWidth) / kWindowHeight;
  const double aspect = height > 0 ? static_cast<double>(width) / height : framing;
  if (aspect >= framing) return kFieldOfView;
  // The window's width, seen through a taller picture: the half-height of
  // the view grows by how much narrower the picture is.
  const double halfTurn = 180.0 / M_PI;
  // At 750 x 750 the aspect is 1 against a framing of 1.333: tan 22.5 degrees, 0.414, becomes
  // 0.552, a half-angle of 28.9 and a field of about 57.8 degrees.
  const double half = std::atan(std::tan(kFieldOfView / 2.0 / halfTurn) * framing / aspect);
  return 2.0 * half * halfTurn;
}

void specialFunc(int key, int, int) {
  // Each press moves further than the last; the steps are never reset.
  static float downStep = 0.1f;
  static float upStep = 0.1f;
  const pt3d eye = m_look_from.load();
  switch (key) {
    case GLUT_KEY_DOWN:
      m_look_from.store(pt3d(eye.getX(), eye.getY(), eye.getZ() + downStep));
      downStep = static_cast<float>(downStep + 0.05);
      break;
    case GLUT_KEY_UP:
      // The steps run 0.1, 0.2 and so on to 0.9, so nine presses raise the eye by about 4.5 in all
      // and later ones leave it alone; Down has no such limit.
      if (upStep < 1.0f) {
        m_look_from.store(pt3d(eye.getX(), eye.getY() + upStep, eye.getZ()));
        upStep = static_cast<float>(upStep + 0.1);
      }
      break;
    case GLUT_KEY_PAGE_UP:
      std::fprintf(stderr, "PageUp arrow");
      break;
    case GLUT_KEY_PAGE_DOWN:
      std::fprintf(stderr, "PageDown arrow");
      break;
    case GLUT_KEY_F11:
      toggleFullScreen();
      break;
    default:
      break;
  }
  glutPostRedisplay();
}
