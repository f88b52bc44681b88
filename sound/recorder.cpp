#include "sound/recorder.h"

#include <stk/FileWvOut.h>
#include <stk/Stk.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <stdexcept>

namespace {

// Between the writer's looks at the ring: small against the ring's length.
constexpr auto kWriterPause = std::chrono::milliseconds(10);

class WavSink : public FrameSink {
 public:
  WavSink(const std::string& path, unsigned int rate)
      : name(recordingFileName(path)), frames(kBlockFrames, Recorder::kChannels) {
    // The library would print its error as well as throw it, and a status
    // line on success: one line is ours. Both are on by default, and are put
    // back so.
    stk::Stk::printErrors(false);
    stk::Stk::showWarnings(false);
    // The header takes the library's rate, which the piece may not have set
    // yet: the file is made before anything else starts, and made again
    // once the stream's own rate is known, before any voice plays.
    if (stk::Stk::sampleRate() != rate) stk::Stk::setSampleRate(rate);
    try {
      file.openFile(path, Recorder::kChannels, stk::FileWrite::FILE_WAV, stk::Stk::STK_FLOAT32);
    } catch (stk::StkError& error) {
      stk::Stk::printErrors(true);
      stk::Stk::showWarnings(true);
      throw std::runtime_error("cannot write the recording " + path + ": " + error.getMessage());
    }
    stk::Stk::printErrors(true);
    stk::Stk::showWarnings(true);
  }

  void write(const float* interleaved, std::size_t count) override {
    while (count > 0) {
      const std::size_t n = std::min<std::size_t>(count, kBlockFrames);
      if (n != frames.frames()) frames.resize(n, Recorder::kChannels);
      for (std::size_t i = 0; i < n * Recorder::kChannels; ++i) frames[i] = interleaved[i];
      file.tick(frames);
      interleaved += n * Recorder::kChannels;
      count -= n;
    }
  }

  void close() override {
    file.closeFile();
    fixRiffSize();
  }

 private:
  static constexpr std::size_t kBlockFrames = 4096;

  // The library writes the whole file's length where RIFF wants the length
  // after the first eight bytes; strict readers take the file for damaged.
  void fixRiffSize() {
    std::FILE* f = std::fopen(name.c_str(), "r+b");
    bool ok = f != nullptr && std::fseek(f, 0, SEEK_END) == 0;
    const long size = ok ? std::ftell(f) : -1;
    ok = ok && size >= 8 && std::fseek(f, 4, SEEK_SET) == 0;
    if (ok) {
      const unsigned long riff = static_cast<unsigned long>(size) - 8;
      const unsigned char bytes[4] = {static_cast<unsigned char>(riff), static_cast<unsigned char>(riff >> 8),
                                      static_cast<unsigned char>(riff >> 16),
                                      static_cast<unsigned char>(riff >> 24)};
      ok = std::fwrite(bytes, 1, 4, f) == 4;
    }
    if (f != nullptr && std::fclose(f) != 0) ok = false;
    if (!ok) throw std::runtime_error("cannot finish the header of " + name);
  }

  std::string name;
  stk::FileWvOut file;
  stk::StkFrames frames;
};

}  // namespace

std::string recordingFileName(const std::string& path) {
  return path.find(".wav") == std::string::npos ? path + ".wav" : path;
}

std::unique_ptr<FrameSink> openWavSink(const std::string& path, unsigned int rate) {
  return std::make_unique<WavSink>(path, rate);
}

std::string recordingPartName(const std::string& path, int part) {
  const std::string name = recordingFileName(path);
  if (part <= 1) return name;
  const std::size_t dot = name.rfind(".wav");
  return name.substr(0, dot) + "-" + std::to_string(part) + name.substr(dot);
}

Recorder::Recorder(std::unique_ptr<FrameSink> sink)
    : sink(std::move(sink)), ring(new float[kRingFrames * kChannels]()) {}

Recorder::~Recorder() { stop(); }

void Recorder::push(const double* interleaved, unsigned int frames) {
  const std::uint32_t w = writeCount.load(std::memory_order_relaxed);
  const std::uint32_t r = readCount.load(std::memory_order_acquire);
  if (frames > kRingFrames - (w - r)) {
    dropped.fetch_add(frames, std::memory_order_relaxed);
    return;
  }
  for (unsigned int f = 0; f < frames; ++f) {
    float* slot = &ring[((w + f) % kRingFrames) * kChannels];
    for (unsigned int c = 0; c < kChannels; ++c)
      slot[c] = static_cast<float>(interleaved[f * kChannels + c]);
  }
  writeCount.store(w + frames, std::memory_order_release);
}

std::size_t Recorder::drain() {
  const std::uint32_t r = readCount.load(std::memory_order_relaxed);
  const std::uint32_t w = writeCount.load(std::memory_order_acquire);
  const std::uint32_t waiting = w - r;
  if (waiting == 0) return 0;
  if (failed) {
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
  if (failed) return;
  failed = true;
  failureText = what;
}
