#include "sound/stream_open.h"

bool openDuplexOrOutput(RtAudio& library, RtAudio::StreamParameters& output,
                        RtAudio::StreamParameters& input, unsigned int rate, unsigned int& frames,
                        RtAudioCallback callback, void* userData, std::string& duplexRefusal) {
  const unsigned int asked = frames;
  try {
    library.openStream(&output, &input, RTAUDIO_FLOAT64, rate, &frames, callback, userData, nullptr);
    return true;
  } catch (RtAudioError& duplexError) {
    duplexRefusal = duplexError.getMessage();
  }
  frames = asked;
  library.openStream(&output, nullptr, RTAUDIO_FLOAT64, rate, &frames, callback, userData, nullptr);
  return false;
}
