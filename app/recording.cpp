#include "app/recording.h"

#include <cinttypes>
#include <cstdio>
#include <stdexcept>

#include "core/failure.h"
#include "sound/recorder.h"

Recording::Recording(const std::string& file, unsigned int fileRate) : path(file), rate(fileRate) {
  try {
    rec = std::make_unique<Recorder>(openWavSink(path, rate));
  } catch (const std::runtime_error& error) {
    throw StartupError(std::string("arborvance: ") + error.what() + "\n");
  }
}

Recording::~Recording() = default;

void Recording::follow(unsigned int streamRate) {
  if (streamRate != rate) {
    rate = streamRate;
    // Nothing is in it yet: the same file, made again with the right header.
    try {
      rec->replaceSink([this] { return openWavSink(path, rate); });
    } catch (const std::runtime_error& error) {
      throw StartupError(std::string("arborvance: ") + error.what() + "\n");
    }
  }
  rec->start();
}

void Recording::nextPart(unsigned int streamRate) {
  if (streamRate == rate) return;
  const std::string finished = recordingPartName(path, part);
  const std::string next = recordingPartName(path, part + 1);
  const unsigned int finishedRate = rate;
  try {
    report(rec->replaceSink([&next, streamRate] { return openWavSink(next, streamRate); }), finished,
           finishedRate);
  } catch (const std::runtime_error& error) {
    std::fprintf(stderr, "arborvance: %s: the recording stops here\n", error.what());
    return;
  }
  rate = streamRate;
  ++part;
  std::fprintf(stderr, "arborvance: the stream runs at %u Hz now: the recording goes on in %s\n", rate,
               next.c_str());
}

void Recording::finish() {
  rec->stop();
  report(Recorder::Tally{rec->framesWritten(), rec->framesDropped(), rec->failure()},
         recordingPartName(path, part), rate);
}

void Recording::report(const Recorder::Tally& tally, const std::string& name, unsigned int fileRate) {
  const double seconds = static_cast<double>(tally.written) / fileRate;
  std::fprintf(stderr, "Recorded %.2f s (%" PRIu64 " frames) to %s, %" PRIu64 " frames dropped\n",
               seconds, tally.written, name.c_str(), tally.dropped);
  if (!tally.failure.empty())
    std::fprintf(stderr, "The recording %s is cut short: %s\n", name.c_str(), tally.failure.c_str());
}
