#include "sound/audio_callback.h"

#if defined(__SSE__)
#include <xmmintrin.h>
#endif

#include <atomic>

#include "app/globals.h"
#include "core/callback_gate.h"
#include "sound/recorder.h"
#include "sound/synthetizer.h"

namespace {
std::atomic<std::uint64_t> underruns{0};
}  // namespace

std::uint64_t outputUnderruns() { return underruns.load(std::memory_order_relaxed); }

int audioCallback(void* outputBuffer, void* /*inputBuffer*/, unsigned int nBufferFrames,
                  double /*streamTime*/, unsigned int status, void* userData) {
  if (status & kOutputUnderflow) underruns.fetch_add(1, std::memory_order_relaxed);
#if defined(__SSE__)
  // Reverb tails decay into subnormal numbers, which cost many times the
  // work of normal ones; flushing them to zero is inaudible.
  _mm_setcsr(_mm_getcsr() | 0x8040);
#endif
  double* out = static_cast<double*>(outputBuffer);
  for (unsigned int i = 0; i < 2 * nBufferFrames; ++i) out[i] = 0.0;
  // Once the way out has begun, silence until the stream stops.
  if (!libraryCallbacks.enter()) return 0;

  for (int v = 0; v < kVoices; ++v) {
    Synthetizer* voice = g_synth[v];
    voice->startBlock(nBufferFrames);
    for (unsigned int f = 0; f < nBufferFrames; ++f) {
      out[2 * f] += voice->tick() / kVoices;
      out[2 * f + 1] = out[2 * f];
    }
  }
  if (userData != nullptr) static_cast<Recorder*>(userData)->push(out, nBufferFrames);
  libraryCallbacks.leave();
  return 0;
}
