#include "app/open_window.h"

#include <GL/freeglut.h>

#include <string>
#include <vector>

#include "app/frame.h"
#include "app/options.h"
#include "app/shutdown.h"
#include "view/camera.h"
#include "view/full_screen.h"
#include "view/screen_hold.h"
#include "view/window_system_errors.h"
#include "view/window.h"

namespace {
// --hold-screen: the screen is held in a window as well as full screen.
bool holdInWindow = false;

// Full screen (from --fullscreen or F11), the screen is held; back in a
// window, given back unless --hold-screen.
void holdWhileShown(bool fullScreen) {
  if (fullScreen || holdInWindow)
    holdScreen();
  else
    releaseScreen();
}
}  // namespace

int openLandscapeWindow() {
  glutInitDisplayMode(GLUT_RGB | GLUT_DOUBLE | GLUT_DEPTH);
  glutInitWindowSize(m_width, m_height);
  glutInitWindowPosition(kWindowX, kWindowY);
  const int window = glutCreateWindow("ARBORVANCE");
  glEnable(GL_LINE_SMOOTH);
  glutDisplayFunc(displayFunc);
  initialize();
  return window;
}

void openWindow(const Options& options) {
  // The window library may keep pointers into its arguments: they last the run.
  static std::vector<std::string> args;
  args = options.glutArgs;
  std::vector<char*> argv;
  for (std::string& arg : args) argv.push_back(arg.data());
  int argc = static_cast<int>(argv.size());
  // An X error, the display lost or the window library's own failure ends
  // through the stop steps too, from the display's opening on.
  endOnWindowSystemErrors(args.front().c_str());
  glutInit(&argc, argv.data());
  // Closing the window returns from the main loop, so the piece ends through
  // its shutdown steps instead of exiting from inside the window library.
  glutSetOption(GLUT_ACTION_ON_WINDOW_CLOSE, GLUT_ACTION_GLUTMAINLOOP_RETURNS);
  openLandscapeWindow();
  endWhenTheWindowIsDestroyed();
  holdInWindow = options.holdScreen;
  onFullScreenChange(holdWhileShown);
  addShutdownStep(releaseScreen);
  if (options.fullscreen)
    setFullScreen(true);
  else if (holdInWindow)
    holdScreen();
}
