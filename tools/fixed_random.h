// Uniform random numbers for the generated assets, drawn from
// std::minstd_rand: the standard fixes its output sequence (unlike rand's,
// or the library's distributions), so the files come out the same on every
// build.
#pragma once

#include <random>

class FixedRandom {
 public:
  explicit FixedRandom(unsigned seed) : engine_(seed) {}
  // A number from lo to hi.
  double operator()(double lo, double hi) {
    const double unit = static_cast<double>(engine_() - std::minstd_rand::min()) /
                        static_cast<double>(std::minstd_rand::max() - std::minstd_rand::min());
    return lo + (hi - lo) * unit;
  }

 private:
  std::minstd_rand engine_;
};
