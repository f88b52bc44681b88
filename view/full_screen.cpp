#include "view/full_screen.h"

#include <GL/freeglut.h>

namespace {
bool fullScreen = false;
void (*changeListener)(bool) = nullptr;

void show(bool on) {
  fullScreen = on;
  if (on) {
    glutFullScreen();
    // Without a window manager the library moves the window by its offset
    // in its parent, taking the parent for a frame; on the root window that
    // leaves a strip of the screen uncovered. At the corner it covers it.
    // And a resize still waiting from leaving full screen (F11 twice within
    // one frame) would follow the library's own: the screen's size wins.
    glutPositionWindow(0, 0);
    glutReshapeWindow(glutGet(GLUT_SCREEN_WIDTH), glutGet(GLUT_SCREEN_HEIGHT));
    glutSetCursor(GLUT_CURSOR_NONE);
    return;
  }
  // The window library puts back the size from before full screen, which
  // --fullscreen never had: both are given here.
  glutLeaveFullScreen();
  glutReshapeWindow(kWindowWidth, kWindowHeight);
  glutPositionWindow(kWindowX, kWindowY);
  glutSetCursor(GLUT_CURSOR_INHERIT);
}
}  // namespace

void setFullScreen(bool on) {
  show(on);
  if (changeListener != nullptr) changeListener(on);
}

void onFullScreenChange(void (*listener)(bool fullScreen)) { changeListener = listener; }

void toggleFullScreen() { setFullScreen(!fullScreen); }

bool isFullScreen() { return fullScreen; }
