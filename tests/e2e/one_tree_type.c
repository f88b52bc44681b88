/* Plants every tree of one type, for timing a tree's growth from outside:
 * loaded with LD_PRELOAD, it hands the program glibc's rand() rounded down
 * to a multiple of three, so rand() % 3, which chooses a tree's type, is 0
 * for every tree whatever the seed and whichever thread drew before. A tree
 * of type 0 takes eleven depth steps, so two runs grow their first tree
 * through the same steps. Every other use of rand() still draws from the
 * whole range, in steps of three. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stddef.h>

typedef int (*Rand)(void);

int rand(void) {
  static Rand real = NULL;
  if (real == NULL) real = (Rand)dlsym(RTLD_NEXT, "rand");
  return real() / 3 * 3;
}
