#include "app/recording.h"

#include <cinttypes>
#include <cstdio>
#include <stdexcept>

#include "app/shutdown.h"
#include "sound/recorder.h"

namespace {

void finish(Recorder* recorder, const std::string& path) {
  recorder->stop();
  const double seconds = static_cast<double>(recorder->framesWritten()) / 44100.0;
  std::fprintf(stderr, "Recorded %.2f s (%" PRIu64 " frames) to %s, %" PRIu64 " frames dropped\n",
               seconds, recorder->framesWritten(), path.c_str(), recorder->framesDropped());
  if (!recorder->failure().empty())
    std::fprintf(stderr, "The recording %s is cut short: %s\n", path.c_str(),
                 recorder->failure().c_str());
}

}  // namespace

Recorder* startRecording(const std::string& path) {
  if (path.empty()) return nullptr;
  Recorder* recorder = nullptr;
  try {
    recorder = new Recorder(openWavSink(path));
  } catch (const std::runtime_error& error) {
    std::fprintf(stderr, "arborvance: %s\n", error.what());
    shutDown(1);
  }
  recorder->start();
  addShutdownStep([recorder, path] { finish(recorder, recordingFileName(path)); });
  return recorder;
}
