#include "view/window_system_errors.h"

// GLX's entry points come through libepoxy, whose headers go before GLUT's.
#include <epoxy/glx.h>

#include <GL/freeglut.h>
#include <X11/Xlib.h>

#include <atomic>
#include <cstdarg>
#include <cstdio>

#include "core/failure.h"

namespace {

const char* programName = "arborvance";
// The window library's connection, once the window exists; read by the
// handler on whichever thread meets a lost connection.
std::atomic<Display*> windowDisplay{nullptr};

// The core protocol's error names (X.h), which XGetErrorText would give if
// a handler could call it.
const char* errorName(int code) {
  static const char* const names[] = {
      "Success",   "BadRequest", "BadValue",  "BadWindow",   "BadPixmap",   "BadAtom",
      "BadCursor", "BadFont",    "BadMatch",  "BadDrawable", "BadAccess",   "BadAlloc",
      "BadColor",  "BadGC",      "BadIDChoice", "BadName", "BadLength", "BadImplementation"};
  return code >= 0 && code < static_cast<int>(sizeof names / sizeof names[0]) ? names[code]
                                                                              : "an extension's error";
}

int onXError(Display*, XErrorEvent* error) {
  std::fprintf(stderr, "arborvance: the X server refused a request (%s, error %d, request %d.%d): the piece stops\n",
               errorName(error->error_code), error->error_code, error->request_code, error->minor_code);
  endOnFailure(1);
}

int onDisplayLost(Display* display) {
  // Another connection of the piece's own, opened with outliveDisplay: the
  // call that met the loss returns with a failure. The window's own
  // connection, on the same server, says the display is lost.
  const Display* window = windowDisplay.load();
  if (window != nullptr && display != window) return 0;
  std::fprintf(stderr, "arborvance: the connection to the display was lost: the piece stops\n");
  endOnFailure(1);
}

void onWindowLibraryError(const char* format, va_list args) {
  std::fprintf(stderr, "freeglut (%s): ", programName);
  std::vfprintf(stderr, format, args);
  std::fputc('\n', stderr);
  endOnFailure(1);
}

// Called with the window current: its drawable is the X window itself. A
// window that is only hidden (iconified) answers; a destroyed one gives
// BadWindow, which onXError takes.
void onWindowStatus(int state) {
  if (state != GLUT_HIDDEN) return;
  XWindowAttributes attributes;
  XGetWindowAttributes(glXGetCurrentDisplay(), glXGetCurrentDrawable(), &attributes);
}

}  // namespace

void endOnWindowSystemErrors(const char* program) {
  programName = program;
  XSetErrorHandler(onXError);
  XSetIOErrorHandler(onDisplayLost);
  glutInitErrorFunc(onWindowLibraryError);
}

void endWhenTheWindowIsDestroyed() {
  windowDisplay.store(glXGetCurrentDisplay());
  glutWindowStatusFunc(onWindowStatus);
}

void outliveDisplay(Display* display) {
  XSetIOErrorExitHandler(display, [](Display*, void*) {}, nullptr);
}
