/*
 * The base constructor builds the reverb first; then, unless the rate is 44100 Hz, every delay is
 * set again from its scaled length, followed by the comb poles, the feedback and an emptying of
 * the lines.
 */
#include "sound/rate_true_reverb.h"

#include <cmath>

namespace {
// The pole the library gives the low-pass filter in each comb at 44100 Hz.
constexpr double kCombPoleAt44100 = 0.2;
}  // namespace

RateTrueReverb::RateTrueReverb(double t60) : JCRev(t60) {
  const double scaler = stk::Stk::sampleRate() / 44100.0;
  if (scaler == 1.0) return;
  auto place = [scaler](stk::Delay& delay, int lengthAt44100) {
    const unsigned long length = static_cast<unsigned long>(std::lround(scaler * lengthAt44100));
    // The library refuses a delay beyond the line's maximum, so that grows first: at 48000 Hz,
    // 1116 becomes 1214.69, rounded to 1215.
    if (length > delay.getMaximumDelay()) delay.setMaximumDelay(length);
    delay.setDelay(length);
  };
  for (int i = 0; i < 4; ++i) {
    place(combDelays_[i], kReverbLengthsAt44100[i]);
    // The root keeps the decay per second: at 88200 Hz the pole is 0.447, which over two samples
    // gives 0.2 again.
    combFilters_[i].setPole(std::pow(kCombPoleAt44100, 1.0 / scaler));
  }
  for (int i = 0; i < 3; ++i) place(allpassDelays_[i], kReverbLengthsAt44100[4 + i]);
  place(outLeftDelay_, kReverbLengthsAt44100[7]);
  place(outRightDelay_, kReverbLengthsAt44100[8]);
  // The combs' feedback follows their lengths.
  setT60(t60);
  clear();
}

void RateTrueReverb::delayLengths(unsigned long (&out)[kDelays]) const {
  for (int i = 0; i < 4; ++i) out[i] = combDelays_[i].getDelay();
  for (int i = 0; i < 3; ++i) out[4 + i] = allpassDelays_[i].getDelay();
  out[7] = outLeftDelay_.getDelay();
  out[8] = outRightDelay_.getDelay();
}
