/* Counts a program's buffer swaps, for measuring its frame rate from
 * outside: loaded with LD_PRELOAD, it wraps glXSwapBuffers and keeps, in
 * the file named by ARBOR_SWAP_COUNT, one line "SWAPS SECONDS" with the
 * swaps so far and the monotonic time of the last one, rewritten in place
 * at most every 50 ms. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>
#include <unistd.h>

typedef void (*SwapBuffers)(void* display, unsigned long drawable);

static long swaps = 0;
static double lastWrite = -1.0;
static int fd = -2;

static double now(void) {
  struct timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return (double)t.tv_sec + t.tv_nsec / 1e9;
}

void glXSwapBuffers(void* display, unsigned long drawable) {
  static SwapBuffers real = NULL;
  if (real == NULL) real = (SwapBuffers)dlsym(RTLD_NEXT, "glXSwapBuffers");
  if (real != NULL) real(display, drawable);
  ++swaps;
  if (fd == -2) {
    const char* path = getenv("ARBOR_SWAP_COUNT");
    fd = path != NULL ? open(path, O_WRONLY | O_CREAT | O_TRUNC, 0644) : -1;
  }
  const double t = now();
  if (fd < 0 || t - lastWrite < 0.05) return;
  lastWrite = t;
  char line[64];
  const int n = snprintf(line, sizeof line, "%12ld %18.6f\n", swaps, t);
  if (n > 0 && pwrite(fd, line, (size_t)n, 0) < 0) fd = -1;
}
