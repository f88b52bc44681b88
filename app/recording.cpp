/*
 * Carries a performance's sound and MIDI recordings from creation to their closing lines. A
 * Recording is made first, then follow starts its writer, nextPart answers each later change of
 * rate, and finish ends it. The part number is shared: the sink's callback moves it on when a file
 * fills, and the other methods read it to name files. Failures to create a file at start-up become
 * a StartupError, while nextPart only prints its own and lets the piece play on.
 */
#include "app/recording.h"

#include <cinttypes>
#include <cstdio>
#include <stdexcept>

#include "app/growth_control.h"
#include "core/failure.h"
#include "midi/take_recorder.h"
#include "sound/recorder.h"

Recording::Recording(const std::string& file, unsigned int fileRate) : path(file), rate(fileRate) {
  try {
    rec = std::make_unique<Recorder>(openPart(path, rate, 1));
  } catch (const std::runtime_error& error) {
    throw StartupError(std::string("arborvance: ") + error.what() + "\n");
  }
}

Recording::~Recording() = default;

void Recording::follow(unsigned int streamRate) {
  // Asked for 48000 Hz but running at 44100, the file is made again at 44100. The new rate is
  // stored first because the lambda below reads it.
  if (streamRate != rate) {
    rate = streamRate;
    // Nothing is in it yet: the same file, made again with the right header.
    try {
      rec->replaceSink([this] { return openPart(path, rate, part.load()); });
    } catch (const std::runtime_error& error) {
      throw StartupError(std::string("arborvance: ") + error.what() + "\n");
    }
  }
  rec->start();
}

void Recording::nextPart(unsigned int streamRate) {
  if (streamRate == rate) return;
  // The writer has stopped once replaceSink has the old sink closed: the
  // part it ended in is the last one.
  const unsigned int finishedRate = rate;
  std::string finished, next;
  try {
    // The names are made inside the lambda because the writer may move the part on until then: if
    // part 1 filled and part 2 is being written, the finished part is 2 and the next 3. report
    // takes the finished name by reference, so it sees the text the lambda set, whichever argument
    // is evaluated first.
    report(rec->replaceSink([&] {
             finished = recordingPartName(path, part.load());
             next = recordingPartName(path, part.load() + 1);
             return openPart(path, streamRate, part.load() + 1);
           }),
           finished, finishedRate);
  } catch (const std::runtime_error& error) {
    std::fprintf(stderr, "arborvance: %s: the recording stops here\n", error.what());
    return;
  }
  // Rate and part change only after the new sink exists, so after a failure finish still reports
  // the old part at its own rate.
  rate = streamRate;
  part.fetch_add(1);
  std::fprintf(stderr, "arborvance: the stream runs at %u Hz now: the recording goes on in %s\n", rate,
               next.c_str());
}

void Recording::finish() {
  // Stopping comes first so that the counts and the failure are read once the writer is done.
  rec->stop();
  report(Recorder::Tally{rec->framesWritten(), rec->framesDropped(), rec->failure()},
         recordingPartName(path, part.load()), rate);
}

std::unique_ptr<FrameSink> Recording::openPart(const std::string& name, unsigned int fileRate, int first) {
  // The callback holds this object, which works because rec is the last member and so is destroyed
  // before the part number.
  return openWavSink(name, fileRate, first, [this](const std::string& full, const std::string& next, int number) {
    part.store(number);
    std::fprintf(stderr, "arborvance: %s is full at the WAV format's 4 GiB: the recording goes on in %s\n",
                 full.c_str(), next.c_str());
  });
}

void Recording::report(const Recorder::Tally& tally, const std::string& name, unsigned int fileRate) {
  // The rate must be the one this part was written at: 441000 frames are 10.00 s at 44100 Hz but
  // would show as 9.19 s at 48000.
  const double seconds = static_cast<double>(tally.written) / fileRate;
  std::fprintf(stderr, "Recorded %.2f s (%" PRIu64 " frames) to %s, %" PRIu64 " frames dropped\n",
               seconds, tally.written, name.c_str(), tally.dropped);
  if (!tally.failure.empty())
    std::fprintf(stderr, "The recording %s is cut short: %s\n", name.c_str(), tally.failure.c_str());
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
  // The cast is unchecked, so the user data must be a live TakeRecorder. It hears the message
  // first, before midiCallback, which could alter the bytes.
  static_cast<TakeRecorder*>(take)->hear(*message);
  midiCallback(timeStamp, message, nullptr);
}
