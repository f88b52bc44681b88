/*
 * Carries sound from the thread that calls push to a WAV file without making it wait for the disk:
 * push copies frames into a ring, and a writer thread drains them into a FrameSink. push alone
 * advances writeCount and drain alone readCount, so one thread may push while one other drains.
 * Ending or replacing a sink joins the writer first, then drains the rest on the calling thread
 * and closes the file.
 */
#include "sound/recorder.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <stdexcept>
#include <utility>

#include "sound/wav_writer.h"

namespace {

// Between the writer's looks at the ring: small against the ring's length.
constexpr auto kWriterPause = std::chrono::milliseconds(10);

class WavSink : public FrameSink {
 public:
  WavSink(const std::string& path, unsigned int rate, int firstPart, NextPartNote note, std::uint64_t limit)
      : path(path), rate(rate), part(firstPart), note(std::move(note)), limit(limit),
        file(std::make_unique<WavWriter>(recordingPartName(path, firstPart), rate)) {}

  void write(const float* interleaved, std::size_t count) override {
    constexpr std::size_t kFrameBytes = Recorder::kChannels * sizeof(float);
    while (count > 0) {
      std::size_t room = static_cast<std::size_t>((limit - file->bytes()) / kFrameBytes);
      if (room == 0) {
        nextPart();
        // openWavSink's lower bound keeps this at one frame or more; at zero the loop would open
        // parts for ever. With 8-byte frames and a limit of 20, five frames go out as 2, 2 and 1.
        room = static_cast<std::size_t>(limit / kFrameBytes);
      }
      const std::size_t n = std::min(count, room);
      file->write(interleaved, n);
      interleaved += n * Recorder::kChannels;
      count -= n;
    }
  }

  void close() override { file->close(); }

 private:
  // The file is full: finished, and the sound goes on in the next part.
  void nextPart() {
    const std::string finished = file->name();
    file->close();
    const std::string next = recordingPartName(path, part + 1);
    file = std::make_unique<WavWriter>(next, rate);
    // Counted only once the new file is open, so an open that throws leaves the part number as it
    // was.
    ++part;
    if (note) note(finished, next, part);
  }

  std::string path;
  unsigned int rate;
  int part;
  NextPartNote note;
  std::uint64_t limit;
  std::unique_ptr<WavWriter> file;
};

}  // namespace

std::string recordingFileName(const std::string& path) {
  return path.find(".wav") == std::string::npos ? path + ".wav" : path;
}

std::unique_ptr<FrameSink> openWavSink(const std::string& path, unsigned int rate, int firstPart, NextPartNote note,
                                       std::uint64_t limit) {
  // At least a frame a part, whatever a test asks.
  limit = std::max<std::uint64_t>(limit, Recorder::kChannels * sizeof(float));
  return std::make_unique<WavSink>(path, rate, firstPart, std::move(note), std::min(limit, WavWriter::kMaxDataBytes));
}

std::string recordingPartName(const std::string& path, int part) {
  const std::string name = recordingFileName(path);
  if (part <= 1) return name;
  // recordingFileName guarantees a ".wav" to find here: "take" with part 3 becomes "take-3.wav".
  const std::size_t dot = name.rfind(".wav");
  return name.substr(0, dot) + "-" + std::to_string(part) + name.substr(dot);
}

Recorder::Recorder(std::unique_ptr<FrameSink> sink)
    : sink(std::move(sink)), ring(new float[kRingFrames * kChannels]()) {}

Recorder::~Recorder() { stop(); }

void Recorder::push(const double* interleaved, unsigned int frames) {
  const std::uint32_t w = writeCount.load(std::memory_order_relaxed);
  const std::uint32_t r = readCount.load(std::memory_order_acquire);
  // The counts run on past the ring's length, and unsigned subtraction gives the fill even after
  // they wrap: w = 5 and r = 4294967290 leave 11 frames waiting. A block that does not fit is
  // dropped whole.
  if (frames > kRingFrames - (w - r)) {
    dropped.fetch_add(frames, std::memory_order_relaxed);
    return;
  }
  for (unsigned int f = 0; f < frames; ++f) {
    float* slot = &ring[((w + f) % kRingFrames) * kChannels];
    for (unsigned int c = 0; c < kChannels; ++c)
      slot[c] = static_cast<float>(interleaved[f * kChannels + c]);
  }
  // Release pairs with drain's acquire: the samples are in the ring before the count shows them.
  writeCount.store(w + frames, std::memory_order_release);
}

std::size_t Recorder::drain() {
  const std::uint32_t r = readCount.load(std::memory_order_relaxed);
  const std::uint32_t w = writeCount.load(std::memory_order_acquire);
  const std::uint32_t waiting = w - r;
  if (waiting == 0) return 0;
  if (failed) {
    // The ring is still emptied after a failure, so push keeps finding room, but nothing more is
    // written to the failed sink.
    dropped.fetch_add(waiting);
  } else {
    // At most two pieces: up to the ring's end, then from its start.
    const std::uint32_t start = r % kRingFrames;
    const std::uint32_t first = std::min(waiting, kRingFrames - start);
    try {
      sink->write(&ring[start * kChannels], first);
      if (waiting > first) sink->write(&ring[0], waiting - first);
      written.fetch_add(waiting);
    } catch (const std::exception& error) {
      fail(error.what());
      // The whole batch counts as dropped, even where its first piece reached the sink.
      dropped.fetch_add(waiting);
    } catch (...) {
      fail("a write failed");
      dropped.fetch_add(waiting);
    }
  }
  readCount.store(w, std::memory_order_release);
  return failed ? 0 : waiting;
}

void Recorder::start() {
  if (writer.joinable() || closed) return;
  stopping.store(false, std::memory_order_release);
  writer = std::thread(&Recorder::writerLoop, this);
}

Recorder::Tally Recorder::replaceSink(const std::function<std::unique_ptr<FrameSink>()>& makeNext) {
  if (closed) return Tally{written.load(), dropped.load(), failureText};
  const bool wasWriting = writer.joinable();
  finishSink();
  Tally old{written.load(), dropped.load(), failureText};
  try {
    // Made only after the old sink is closed; frames pushed meanwhile wait in the ring for it. If
    // this throws, `closed` keeps stop from finishing the old sink again.
    sink = makeNext();
  } catch (...) {
    closed = true;
    throw;
  }
  written.store(0);
  dropped.store(0);
  failed = false;
  failureText.clear();
  if (wasWriting) start();
  return old;
}

void Recorder::writerLoop() {
  while (!stopping.load(std::memory_order_acquire)) {
    drain();
    std::this_thread::sleep_for(kWriterPause);
  }
}

void Recorder::stop() {
  if (closed) return;
  // Set first, so that a later call, the destructor's among them, does nothing.
  closed = true;
  finishSink();
}

void Recorder::finishSink() {
  stopping.store(true, std::memory_order_release);
  if (writer.joinable()) writer.join();
  // The writer has ended: what is left is this thread's to write.
  drain();
  try {
    sink->close();
  } catch (const std::exception& error) {
    fail(error.what());
  } catch (...) {
    fail("closing the file failed");
  }
}

void Recorder::fail(const char* what) {
  // The first reason is kept: a close that fails after a failed write does not hide it.
  if (failed) return;
  failed = true;
  failureText = what;
}
