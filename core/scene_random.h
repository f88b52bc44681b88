// The scene's random numbers: the trees' types and places in the row, the
// leaves' swing and turn, and the clouds' noise. Unless a seed is given
// they come from rand(), which the voices share, as they always have. With
// a seed (--seed) they come from a generator of the scene's own, whose
// sequence the C++ standard fixes: the same seed gives the same forest on
// every machine and every day, whatever the voices draw meanwhile.
//
// Drawn on one thread at a time (start-up, or a replant on the window's
// thread), never while another thread draws or seeds.
#pragma once

// From now on the scene draws from its own generator, started at `seed`.
void seedScene(unsigned seed);
// From now on the scene draws from rand() again.
void unseedScene();
// A number from 0 to 2^31 - 1, the range of rand() here, so the scene's
// arithmetic on it (r / 2^31, r % n) means what it meant with rand().
int sceneRandom();
