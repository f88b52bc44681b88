// What the piece plays, written to a file while it plays.
//
// The audio thread hands every output buffer to push(), which only copies
// it into a fixed ring of float frames: it never waits, locks, allocates or
// touches a file. A buffer the ring has no room for is dropped whole and
// its frames counted. The writer thread (start) empties the ring into the
// sink every few milliseconds; stop() lets it write what is left, closes
// the sink and joins it. The ring has one producer, the audio thread, and
// one consumer, the writer (or drain() called by hand): the producer
// publishes frames with a release store of its write count, the consumer
// frees them with a release store of its read count.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "sound/sample_rate.h"

// Where the frames go; called on the writer thread only. A failed write or
// close throws.
class FrameSink {
 public:
  virtual ~FrameSink() = default;
  virtual void write(const float* interleaved, std::size_t frames) = 0;
  virtual void close() = 0;
};

// Two channels at `rate` in a 32-bit float WAV file (sound/wav_writer.h),
// readable as it grows: NAME.wav, or its part `firstPart` (NAME-2.wav, ...).
// A file that would pass the format's 4 GiB (or `limit` bytes of samples)
// is finished there and the sound goes on in the next part, `note` called
// on the writer thread with the names of the finished file and the next
// and the next's number. Throws std::runtime_error, with one line naming
// the file, when it cannot be made (a name that is not a regular file is
// refused: core/output_file.h).
using NextPartNote = std::function<void(const std::string& finished, const std::string& next, int part)>;
std::unique_ptr<FrameSink> openWavSink(const std::string& path, unsigned int rate, int firstPart = 1,
                                       NextPartNote note = {}, std::uint64_t limit = ~std::uint64_t{0});
// The name the file gets: ".wav" added to a path without it.
std::string recordingFileName(const std::string& path);
// The name of a recording's part `part` (from 1): NAME.wav, NAME-2.wav, ...
std::string recordingPartName(const std::string& path, int part);

class Recorder {
 public:
  static constexpr unsigned int kChannels = 2;
  // About three seconds of sound: room for a slow disk.
  static constexpr std::uint32_t kRingFrames = 1u << 17;

  explicit Recorder(std::unique_ptr<FrameSink> sink);
  ~Recorder();
  Recorder(const Recorder&) = delete;
  Recorder& operator=(const Recorder&) = delete;

  // Audio thread: `frames` interleaved stereo frames.
  void push(const double* interleaved, unsigned int frames);

  // Consumer side: writes every frame waiting to the sink; returns how many.
  // After a failed write the frames are taken and counted as dropped.
  std::size_t drain();

  // Starts the writer thread.
  void start();
  // What one sink was given, once it is closed.
  struct Tally {
    std::uint64_t written;
    std::uint64_t dropped;
    std::string failure;  // empty while every write succeeded
  };
  // Writes what push() has handed over so far, closes the sink, then goes
  // on into the sink `makeNext` makes (after the old one is closed, so it
  // may be the same file made again), its counts from zero. Returns the
  // old sink's tally. A sink that cannot be made throws, with the recorder
  // closed. Not on the audio thread; pushes may go on meanwhile.
  Tally replaceSink(const std::function<std::unique_ptr<FrameSink>()>& makeNext);
  // Writes what push() has handed over so far, closes the sink and ends the
  // writer. Once the audio stream has stopped, nothing pushed is lost. Safe
  // to call more than once, from any thread but the audio thread.
  void stop();

  std::uint64_t framesWritten() const { return written.load(); }
  std::uint64_t framesDropped() const { return dropped.load(); }
  // Empty while every write succeeded; stop() must have returned, or the
  // caller drains by hand (no writer started) on its own thread.
  const std::string& failure() const { return failureText; }

 private:
  void writerLoop();
  // Ends the writer, writes what waits and closes the sink.
  void finishSink();
  void fail(const char* what);

  std::unique_ptr<FrameSink> sink;
  std::unique_ptr<float[]> ring;  // kRingFrames * kChannels samples
  alignas(64) std::atomic<std::uint32_t> writeCount{0};
  alignas(64) std::atomic<std::uint32_t> readCount{0};
  alignas(64) std::atomic<std::uint64_t> dropped{0};
  std::atomic<std::uint64_t> written{0};
  std::atomic<bool> stopping{false};
  std::thread writer;
  bool closed = false;
  bool failed = false;  // writer side
  std::string failureText;
};
