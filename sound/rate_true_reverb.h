// The voice's reverb: the library's JCRev, exactly as it is at 44100 Hz.
// At another rate the library rounds each of its delays up to a prime
// number of samples; with a decay of seconds its combs resonate in peaks a
// fraction of a hertz wide, and a shift of a few parts in a thousand moves
// a held tone from a peak to a slope, several dB. Here each delay keeps its
// length in seconds to the nearest sample, and each comb's low-pass filter
// its time constant, so a chord rings alike at every rate.
#pragma once

#include <stk/JCRev.h>

class RateTrueReverb : public stk::JCRev {
 public:
  explicit RateTrueReverb(double t60);

  // Silence at once: the library's clear() empties the delay lines but
  // leaves the comb filters' last samples, which ring on as a tail of
  // their own; this clears them as well, without allocating.
  void emptyTail() {
    clear();
    for (stk::OnePole& filter : combFilters_) filter.clear();
  }

  // The delays in samples, in the library's order: four combs, three
  // allpasses, the left and right output delays.
  static constexpr int kDelays = 9;
  void delayLengths(unsigned long (&out)[kDelays]) const;
};

// The library's delay lengths at 44100 Hz, in the same order.
constexpr int kReverbLengthsAt44100[RateTrueReverb::kDelays] = {1116, 1356, 1422, 1617, 225,
                                                                341,  441,  211,  179};
