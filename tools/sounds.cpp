/*
 * Synthesises three short mono sounds as vectors of samples and writes such a vector to a 16-bit
 * WAV file. Each sound is computed sample by sample from noise or sine waves, shaped so that it
 * starts and ends quietly, and scaled to a common peak as the last step. The noise seeds are
 * fixed, so a sound repeats exactly from run to run.
 */
#include "tools/sounds.h"

#include <stk/BiQuad.h>
#include <stk/FileWvOut.h>
#include <stk/SineWave.h>
#include <stk/Stk.h>

#include <algorithm>
#include <cmath>

#include "tools/fixed_random.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

size_t frames(double seconds) { return static_cast<size_t>(seconds * kSoundRate); }

// White noise in [-1, 1].
class WhiteNoise {
 public:
  explicit WhiteNoise(unsigned seed) : random_(seed) {}
  double operator()() { return random_(-1.0, 1.0); }

 private:
  FixedRandom random_;
};

// Sets the largest absolute sample to kSoundPeak. Silence is left as it is, which avoids a
// division by zero.
void scaleToPeak(std::vector<double>& samples) {
  double peak = 0.0;
  for (double s : samples) peak = std::max(peak, std::fabs(s));
  if (peak <= 0.0) return;
  for (double& s : samples) s *= kSoundPeak / peak;
}

// Short linear ramps at both ends keep the file from starting or stopping
// with a click.
void fadeEnds(std::vector<double>& samples, double inSeconds, double outSeconds) {
  // Limiting the ramps to the buffer's length keeps the indexes in range for short sounds. The
  // very first and last samples become zero.
  const size_t in = std::min(frames(inSeconds), samples.size());
  const size_t out = std::min(frames(outSeconds), samples.size());
  for (size_t i = 0; i < in; ++i) samples[i] *= static_cast<double>(i) / in;
  for (size_t i = 0; i < out; ++i) samples[samples.size() - 1 - i] *= static_cast<double>(i) / out;
}

}  // namespace

std::vector<double> makeFill() {
  const size_t n = frames(2.5);
  WhiteNoise noise(7);
  // Two broad resonances give the hiss a breathy colour.
  stk::BiQuad low;
  stk::BiQuad high;
  low.setResonance(700.0, 0.97, true);
  high.setResonance(2600.0, 0.94, true);
  std::vector<double> out(n);
  for (size_t i = 0; i < n; ++i) {
    const double white = noise();
    const double t = static_cast<double>(i) / n;
    // The squared sine rises from 0 to 1 at the middle and falls back, so this sound needs no
    // fadeEnds.
    const double swell = std::pow(std::sin(kPi * t), 2.0);
    out[i] = swell * (low.tick(white) + 0.6 * high.tick(white));
  }
  scaleToPeak(out);
  return out;
}

std::vector<double> makeClockwork() {
  const size_t n = frames(2.5);
  const double tickRate = 8.0;  // ticks per second
  const size_t period = static_cast<size_t>(kSoundRate / tickRate);
  WhiteNoise noise(11);
  std::vector<double> out(n, 0.0);
  for (size_t start = frames(0.02), k = 0; start < n; start += period, ++k) {
    // Tick and tock alternate in pitch, like an escapement.
    const double pitch = (k % 2 == 0) ? 3200.0 : 2300.0;
    // Ticks start 0.125 s apart and last 0.03 s, so they never overlap; the limit keeps a late one
    // inside the buffer.
    const size_t length = std::min(frames(0.03), n - start);
    for (size_t i = 0; i < length; ++i) {
      const double t = static_cast<double>(i) / kSoundRate;
      const double ring = std::exp(-t / 0.004) * std::sin(2.0 * kPi * pitch * t);
      const double body = 0.4 * std::exp(-t / 0.008) * std::sin(2.0 * kPi * 900.0 * t);
      // Noise is drawn only in a tick's first millisecond, so changing that span shifts the random
      // numbers of later ticks.
      const double snap = (t < 0.001) ? 0.8 * noise() * (1.0 - t / 0.001) : 0.0;
      out[start + i] += ring + body + snap;
    }
  }
  scaleToPeak(out);
  return out;
}

std::vector<double> makeWhine() {
  const size_t n = frames(2.0);
  stk::SineWave tone;
  stk::SineWave overtone;
  stk::SineWave vibrato;
  vibrato.setFrequency(5.5);
  const double base = 1760.0;
  std::vector<double> out(n);
  for (size_t i = 0; i < n; ++i) {
    // The vibrato moves the pitch by 0.8 percent, about 14 Hz either side of 1760, 5.5 times a
    // second.
    const double frequency = base * (1.0 + 0.008 * vibrato.tick());
    tone.setFrequency(frequency);
    overtone.setFrequency(2.0 * frequency);
    out[i] = tone.tick() + 0.2 * overtone.tick();
  }
  // Fading comes before scaling so that the peak is measured on the samples as they will be
  // written.
  fadeEnds(out, 0.08, 0.15);
  scaleToPeak(out);
  return out;
}

// Expects samples already scaled. Nothing is caught here, so an stk::StkError reaches the caller.
void writeWav(const std::string& path, const std::vector<double>& samples) {
  stk::Stk::setSampleRate(kSoundRate);
  stk::Stk::showWarnings(false);  // quiet the "creating WAV file" status line
  stk::FileWvOut file(path, 1, stk::FileWrite::FILE_WAV, stk::Stk::STK_SINT16);
  for (double s : samples) file.tick(s);
  file.closeFile();
}
