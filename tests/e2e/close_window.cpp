// close_window: asks a window to close as a window manager does, with a
// WM_DELETE_WINDOW client message (xdotool's windowclose destroys the window
// instead, which a program never hears about).
//
//   close_window WINDOW_ID
//
// Status 0 once sent, 2 when the display or the window is not there.
#include <X11/Xlib.h>

#include <cstdio>
#include <cstdlib>

namespace {

int handledError = 0;
int keepError(Display*, XErrorEvent* error) {
  handledError = error->error_code;
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: close_window WINDOW_ID\n");
    return 2;
  }
  char* end = nullptr;
  const Window window = std::strtoul(argv[1], &end, 0);
  if (*end != '\0' || window == 0) {
    std::fprintf(stderr, "close_window: not a window id: %s\n", argv[1]);
    return 2;
  }
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) {
    std::fprintf(stderr, "close_window: cannot open the display\n");
    return 2;
  }
  XSetErrorHandler(keepError);
  XEvent event = {};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
  event.xclient.data.l[1] = CurrentTime;
  XSendEvent(display, window, False, NoEventMask, &event);
  XSync(display, False);
  XCloseDisplay(display);
  if (handledError != 0) {
    std::fprintf(stderr, "close_window: X error %d for window %s\n", handledError, argv[1]);
    return 2;
  }
  return 0;
}
