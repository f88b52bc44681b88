#include "app/open_window.h"

#include <GL/freeglut.h>

#include "app/frame.h"
#include "view/camera.h"
#include "view/window.h"

int openLandscapeWindow() {
  glutInitDisplayMode(GLUT_RGB | GLUT_DOUBLE | GLUT_DEPTH);
  glutInitWindowSize(m_width, m_height);
  glutInitWindowPosition(50, 50);
  const int window = glutCreateWindow("ARBORVANCE");
  glEnable(GL_LINE_SMOOTH);
  glutDisplayFunc(displayFunc);
  initialize();
  return window;
}
