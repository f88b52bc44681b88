/* Counts a program's buffer swaps, for measuring its frame rate from
 * outside: loaded with LD_PRELOAD, it wraps glXSwapBuffers and keeps, in
 * the file named by ARBOR_SWAP_COUNT, one line "SWAPS SECONDS" with the
 * swaps so far and the monotonic time of the last one, rewritten in place
 * after every swap: a test that waits for frames after an event counts
 * them from a figure that is never behind the swaps already made (one
 * write a frame costs a few microseconds, nothing beside a frame). */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>
#include <unistd.h>

typedef void (*SwapBuffers)(void* display, unsigned long drawable);

static long swaps = 0;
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
  if (fd < 0) return;
  const double t = now();
  char line[64];
  const int n = snprintf(line, sizeof line, "%12ld %18.6f\n", swaps, t);
  if (n > 0 && pwrite(fd, line, (size_t)n, 0) < 0) fd = -1;
}
