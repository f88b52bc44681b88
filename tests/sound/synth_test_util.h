// Helpers shared by the voice and mix tests.
#pragma once

#include <cmath>
#include <cstdlib>
#include <vector>

// Seeds rand() so that the next draw of rand() % 10 keys the grain envelope
// on (8 or 9) or releases it (0 to 7).
inline void seedNextGrainDraw(bool keyOn) {
  for (unsigned int seed = 1;; ++seed) {
    std::srand(seed);
    if ((std::rand() % 10 >= 8) == keyOn) {
      std::srand(seed);
      return;
    }
  }
}

// Power of one frequency in a block of samples (Goertzel), normalised by length.
inline double powerAt(const std::vector<double>& x, double frequency, double sampleRate) {
  const double w = 2.0 * M_PI * frequency / sampleRate;
  const double c = 2.0 * std::cos(w);
  double s1 = 0.0, s2 = 0.0;
  for (double v : x) {
    const double s0 = v + c * s1 - s2;
    s2 = s1;
    s1 = s0;
  }
  const double p = s1 * s1 + s2 * s2 - c * s1 * s2;
  return p / (static_cast<double>(x.size()) * static_cast<double>(x.size()));
}
