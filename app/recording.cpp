#include "app/recording.h"

#include <cinttypes>
#include <cstdio>
#include <stdexcept>

#include "app/growth_control.h"
#include "core/failure.h"
#include "midi/take_recorder.h"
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

std::unique_ptr<TakeRecorder> startMidiTake(const std::string& path, Clock& clock) {
  std::unique_ptr<TakeRecorder> take;
  try {
    take = std::make_unique<TakeRecorder>(path, clock);
  } catch (const std::runtime_error& error) {
    throw StartupError(std::string("arborvance: ") + error.what() + "\n");
  }
  take->start();
  return take;
}

void finishMidiTake(TakeRecorder& take, const std::string& path) {
  take.stop();
  std::fprintf(stderr, "Recorded %.2f s of MIDI (%" PRIu64 " messages) to %s, %" PRIu64 " messages dropped\n",
               take.seconds(), take.messagesWritten(), path.c_str(), take.messagesDropped());
  if (!take.failure().empty())
    std::fprintf(stderr, "The MIDI take %s is cut short: %s\n", path.c_str(), take.failure().c_str());
}

void keepAndPlay(double timeStamp, std::vector<unsigned char>* message, void* take) {
  static_cast<TakeRecorder*>(take)->hear(*message);
  midiCallback(timeStamp, message, nullptr);
}
