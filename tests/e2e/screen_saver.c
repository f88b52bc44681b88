/* The X server's screen saver, as the screen-saver extension tells it, for
 * judging from outside whether a program holds it off:
 *   screen_saver watch SECONDS   sets the saver to come on after SECONDS
 *                                without input (as xset s does), then every
 *                                50 ms writes "MICROSECONDS STATE", the wall
 *                                clock and "on", "off" or "disabled", until
 *                                it is ended. Its connection stays open, so
 *                                that Xvfb, which starts over with its
 *                                defaults once its last client has gone,
 *                                keeps the setting between the programs
 *                                watched.
 *   screen_saver reset           ends the saver and starts its timer over,
 *                                as input does (xset s reset). */
#define _POSIX_C_SOURCE 200809L
#include <X11/Xlib.h>
#include <X11/extensions/scrnsaver.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/time.h>
#include <time.h>

int main(int argc, char** argv) {
  const int watch = argc == 3 && strcmp(argv[1], "watch") == 0;
  if (!watch && !(argc == 2 && strcmp(argv[1], "reset") == 0)) {
    fprintf(stderr, "usage: screen_saver watch SECONDS | reset\n");
    return 2;
  }
  Display* display = XOpenDisplay(NULL);
  if (display == NULL) {
    fprintf(stderr, "screen_saver: cannot open the display\n");
    return 1;
  }
  int event = 0, error = 0;
  if (!XScreenSaverQueryExtension(display, &event, &error)) {
    fprintf(stderr, "screen_saver: the X server has no screen-saver extension\n");
    return 1;
  }
  if (!watch) {
    XResetScreenSaver(display);
    XCloseDisplay(display);
    return 0;
  }
  XSetScreenSaver(display, atoi(argv[2]), 0, DefaultBlanking, DefaultExposures);
  XScreenSaverInfo* info = XScreenSaverAllocInfo();
  if (info == NULL) return 1;
  const struct timespec pause = {0, 50 * 1000 * 1000};
  for (;;) {
    if (!XScreenSaverQueryInfo(display, DefaultRootWindow(display), info)) {
      fprintf(stderr, "screen_saver: the state cannot be read\n");
      return 1;
    }
    struct timeval now;
    gettimeofday(&now, NULL);
    const char* state = info->state == ScreenSaverOn ? "on" : info->state == ScreenSaverOff ? "off" : "disabled";
    printf("%lld %s\n", (long long)now.tv_sec * 1000000 + now.tv_usec, state);
    fflush(stdout);
    nanosleep(&pause, NULL);
  }
}
