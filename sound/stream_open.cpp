/*
 * Picks the stream's shape from the library's API and, elsewhere, from whether a duplex open
 * throws; the buffer sizing serves the ALSA branch alone, and the rate choice is a separate query
 * that opens nothing.
 */
#include "sound/stream_open.h"

#include <algorithm>

namespace {

// The longest cycle a desktop's sound server runs (PipeWire's default
// clock.max-quantum, which Bluetooth sinks and power saving reach).
constexpr unsigned int kLargestServerQuantum = 2048;

}  // namespace

unsigned int alsaPeriods(unsigned int frames) {
  if (frames == 0) return 4;
  // Rounds the server's cycle up to whole periods before adding two: 256 frames give 2815 / 256,
  // so 10, while 4096 give 3, raised to 4.
  return std::max(4u, (kLargestServerQuantum + 2 * frames + frames - 1) / frames);
}

bool openDuplexOrOutput(RtAudio& library, RtAudio::StreamParameters& output,
                        RtAudio::StreamParameters& input, unsigned int rate, unsigned int& frames,
                        RtAudioCallback callback, void* userData, std::string& duplexRefusal,
                        RtAudioErrorCallback notices) {
  const unsigned int asked = frames;
  if (library.getCurrentApi() == RtAudio::LINUX_ALSA) {
    RtAudio::StreamOptions options;
    options.numberOfBuffers = alsaPeriods(frames);
    library.openStream(&output, nullptr, RTAUDIO_FLOAT64, rate, &frames, callback, userData, &options, notices);
    return false;
  }
  try {
    library.openStream(&output, &input, RTAUDIO_FLOAT64, rate, &frames, callback, userData, nullptr, notices);
    return true;
  } catch (RtAudioError& duplexError) {
    duplexRefusal = duplexError.getMessage();
  }
  // The refused attempt had a pointer to frames and may have changed it, so the second starts from
  // the caller's count again.
  frames = asked;
  library.openStream(&output, nullptr, RTAUDIO_FLOAT64, rate, &frames, callback, userData, nullptr, notices);
  return false;
}

unsigned int ownRate(const RtAudio::DeviceInfo& device, unsigned int asked) {
  if (device.preferredSampleRate > 0) return device.preferredSampleRate;
  unsigned int nearest = 0;
  for (unsigned int rate : device.sampleRates) {
    const unsigned int gap = rate > asked ? rate - asked : asked - rate;
    const unsigned int best = nearest > asked ? nearest - asked : asked - nearest;
    // The zero test takes the first rate however far off: asked 44100, a lone 96000 has gap 51900,
    // not below 44100. On a tie the earlier rate stays.
    if (nearest == 0 || gap < best) nearest = rate;
  }
  return nearest;
}
