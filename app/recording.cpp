#include "app/recording.h"

#include <cinttypes>
#include <cstdio>
#include <stdexcept>

#include "core/failure.h"
#include "sound/recorder.h"
#include "sound/sample_rate.h"

std::unique_ptr<Recorder> startRecording(const std::string& path) {
  std::unique_ptr<Recorder> recorder;
  try {
    recorder = std::make_unique<Recorder>(openWavSink(path));
  } catch (const std::runtime_error& error) {
    throw StartupError(std::string("arborvance: ") + error.what() + "\n");
  }
  recorder->start();
  return recorder;
}

void finishRecording(Recorder& recorder, const std::string& path) {
  recorder.stop();
  const std::string name = recordingFileName(path);
  const double seconds = static_cast<double>(recorder.framesWritten()) / kSampleRate;
  std::fprintf(stderr, "Recorded %.2f s (%" PRIu64 " frames) to %s, %" PRIu64 " frames dropped\n",
               seconds, recorder.framesWritten(), name.c_str(), recorder.framesDropped());
  if (!recorder.failure().empty())
    std::fprintf(stderr, "The recording %s is cut short: %s\n", name.c_str(), recorder.failure().c_str());
}
