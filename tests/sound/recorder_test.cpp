// The recorder's ring and writer with a sink that keeps what it is given,
// and one run into a real WAV file read back.
#include "sound/recorder.h"

#include <gtest/gtest.h>
#include <stk/Stk.h>
#include <stdlib.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "sound/wav_check.h"

namespace {

constexpr unsigned int kCh = Recorder::kChannels;

// Builds the value lowest byte first, whatever the host's byte order. The top byte is widened to
// unsigned before its shift, since 0x80 or more moved up by 24 would not fit a signed int.
std::uint32_t le32(const unsigned char* p) {
  return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

// Keeps every sample written; the write numbered failOnWrite (from 1) throws.
struct KeptFrames {
  std::vector<float> samples;
  int writes = 0;
  int closes = 0;
  int failOnWrite = 0;
};

class KeepingSink : public FrameSink {
 public:
  explicit KeepingSink(KeptFrames& kept) : kept(kept) {}
  void write(const float* interleaved, std::size_t frames) override {
    if (++kept.writes == kept.failOnWrite) throw std::runtime_error("disk full");
    kept.samples.insert(kept.samples.end(), interleaved, interleaved + frames * kCh);
  }
  void close() override { ++kept.closes; }

 private:
  KeptFrames& kept;
};

// A buffer of n frames numbered from `first`: left f, right -f.
std::vector<double> numbered(std::uint32_t first, unsigned int n) {
  std::vector<double> b(n * kCh);
  for (unsigned int f = 0; f < n; ++f) {
    // Frame numbers below 2^24 stay exact when they are later narrowed to float; the longest run
    // here ends at about 656 000.
    b[f * kCh] = first + f;
    // Converted before the minus sign, since negating the unsigned sum would wrap to a large
    // positive number.
    b[f * kCh + 1] = -static_cast<double>(first + f);
  }
  return b;
}

// The frame numbers kept, from the left channel, checking the right one.
std::vector<std::uint32_t> frameNumbers(const KeptFrames& kept) {
  std::vector<std::uint32_t> numbers;
  for (std::size_t i = 0; i + 1 < kept.samples.size(); i += kCh) {
    EXPECT_EQ(kept.samples[i + 1], -kept.samples[i]) << "channels swapped or torn at " << i;
    numbers.push_back(static_cast<std::uint32_t>(kept.samples[i]));
  }
  return numbers;
}

class RecorderTest : public ::testing::Test {
 protected:
  // Declared before the recorder so that it is destroyed after it: the sink the recorder owns
  // writes here through a reference.
  KeptFrames kept;
  Recorder recorder{std::make_unique<KeepingSink>(kept)};
  std::uint32_t next = 0;

  void push(unsigned int n) {
    const std::vector<double> b = numbered(next, n);
    recorder.push(b.data(), n);
    // Advances whether or not the ring took the buffer, so a dropped buffer shows as a gap in the
    // numbers kept.
    next += n;
  }
};

TEST_F(RecorderTest, FramesComeOutInOrderAcrossManyWrapsOfTheRing) {
  // 1000 does not divide the ring, so wraps fall inside buffers; drains of
  // uneven length, so they fall anywhere.
  const std::uint32_t total = 5 * Recorder::kRingFrames + 777;
  std::size_t drained = 0;
  int round = 0;
  while (next < total) {
    // One to seven buffers go in between drains, at most 7000 frames, so the ring never fills; the
    // last buffer is cut to the 137 frames left over.
    for (int i = 0; i <= round % 7 && next < total; ++i) push(std::min(1000u, total - next));
    drained += recorder.drain();
    ++round;
  }
  drained += recorder.drain();
  EXPECT_EQ(drained, total);
  const std::vector<std::uint32_t> numbers = frameNumbers(kept);
  ASSERT_EQ(numbers.size(), total);
  for (std::uint32_t f = 0; f < total; ++f) ASSERT_EQ(numbers[f], f) << "frame " << f;
  EXPECT_EQ(recorder.framesWritten(), total);
  EXPECT_EQ(recorder.framesDropped(), 0u);
}

TEST_F(RecorderTest, AFullRingDropsWholeBuffersCountsThemAndTakesMoreOnceDrained) {
  for (int i = 0; i < 131; ++i) push(1000);  // 131 000 of 131 072
  push(1000);                                 // no room: dropped whole
  EXPECT_EQ(recorder.framesDropped(), 1000u);
  push(72);                                   // fills the ring exactly
  push(1);
  EXPECT_EQ(recorder.framesDropped(), 1001u);
  EXPECT_EQ(recorder.drain(), Recorder::kRingFrames);
  push(10);
  EXPECT_EQ(recorder.drain(), 10u);

  // Numbers follow the pushes: 131000 to 131999 are dropped, 132000 to 132071 fill the last 72
  // places, 132072 is dropped, and the ten pushed after the drain start at 132073.
  const std::vector<std::uint32_t> numbers = frameNumbers(kept);
  ASSERT_EQ(numbers.size(), Recorder::kRingFrames + 10);
  EXPECT_EQ(numbers[130999], 130999u);
  EXPECT_EQ(numbers[131000], 132000u) << "the dropped buffer left no trace";
  EXPECT_EQ(numbers[131071], 132071u);
  EXPECT_EQ(numbers[131072], 132073u) << "the one frame with no room was dropped";
  EXPECT_EQ(recorder.framesWritten(), Recorder::kRingFrames + 10);
}

TEST_F(RecorderTest, SamplesAreTheBufferAsFloats) {
  // 0.1 and the thirds round when narrowed, 1e-30 would vanish in an integer format, and -1.5
  // would change if samples were clipped to full scale.
  const double samples[kCh * 3] = {0.1, -0.1, 1.0 / 3.0, -2.0 / 3.0, 1e-30, -1.5};
  recorder.push(samples, 3);
  recorder.drain();
  ASSERT_EQ(kept.samples.size(), 6u);
  for (int i = 0; i < 6; ++i) EXPECT_EQ(kept.samples[i], static_cast<float>(samples[i]));
}

TEST_F(RecorderTest, AFailedWriteIsReportedAndWhatFollowsCountsAsDropped) {
  // The first drain writes 100 frames; the second fails, so its 50 are lost, and the 25 pushed
  // afterwards are lost too: 100 written, 75 dropped. The error comes back through failure() and
  // not as an exception out of drain() or stop().
  kept.failOnWrite = 2;
  push(100);
  recorder.drain();
  push(50);
  recorder.drain();  // fails
  push(25);
  recorder.drain();
  recorder.stop();
  EXPECT_EQ(recorder.framesWritten(), 100u);
  EXPECT_EQ(recorder.framesDropped(), 75u);
  EXPECT_EQ(recorder.failure(), "disk full");
  EXPECT_EQ(kept.closes, 1) << "the file is still closed, so what was written stays readable";
}

TEST_F(RecorderTest, StopWithTheWriterRunningWritesEveryFramePushedAndClosesOnce) {
  recorder.start();
  // The audio thread's part: fewer frames than the ring holds, so whatever
  // the writer's pace, none can be dropped.
  std::thread audio([this] {
    for (int i = 0; i < 100; ++i) push(512);
  });
  audio.join();
  recorder.stop();
  recorder.stop();
  EXPECT_EQ(kept.closes, 1);
  EXPECT_EQ(recorder.framesDropped(), 0u);
  // KeptFrames has no lock, so it is read only after stop(), when the writer has to be done with
  // it.
  const std::vector<std::uint32_t> numbers = frameNumbers(kept);
  ASSERT_EQ(numbers.size(), 51200u);
  for (std::uint32_t f = 0; f < 51200; ++f) ASSERT_EQ(numbers[f], f);
}

TEST(RecorderStop, WithoutAStartStillWritesWhatWaitsAndCloses) {
  KeptFrames kept;
  Recorder recorder(std::make_unique<KeepingSink>(kept));
  const std::vector<double> b = numbered(0, 64);
  recorder.push(b.data(), 64);
  // No writer thread was started, so stop() itself has to see the 64 waiting frames written before
  // the sink is closed.
  recorder.stop();
  EXPECT_EQ(kept.samples.size(), 64u * kCh);
  EXPECT_EQ(kept.closes, 1);
}

class TempDir {
 public:
  TempDir() {
    char name[] = "/tmp/arbor_recorder.XXXXXX";
    path = mkdtemp(name);
  }
  ~TempDir() {
    std::string command = "rm -rf '" + path + "'";
    if (std::system(command.c_str()) != 0) std::perror("rm");
  }
  std::string path;
};

class WavRecording : public ::testing::TestWithParam<unsigned int> {};

// At each rate the stream may run at, the header takes that rate.
TEST_P(WavRecording, AFileReadsBackAsTheFloatsPushedWithItsSizesAndRateRight) {
  const unsigned int rate = GetParam();
  // The library's global rate is 44100 in every run, so at 48000 and 96000 the header can only be
  // right if it takes the rate given to openWavSink.
  stk::Stk::setSampleRate(44100.0);
  TempDir dir;
  const std::string file = dir.path + "/take.wav";
  constexpr unsigned int kFrames = 44100 + 123;  // more than one block of the writer
  std::vector<double> samples(kFrames * kCh);
  for (unsigned int f = 0; f < kFrames; ++f) {
    samples[f * kCh] = 0.5 * std::sin(f * 0.01);
    samples[f * kCh + 1] = 0.25 * std::cos(f * 0.003);
  }
  {
    Recorder recorder(openWavSink(file, rate));
    recorder.start();
    for (unsigned int f = 0; f < kFrames; f += 512)
      recorder.push(&samples[f * kCh], std::min(512u, kFrames - f));
    recorder.stop();
    EXPECT_EQ(recorder.framesWritten(), kFrames);
  }
  // Read here rather than through the library's reader, which counts a few
  // frames short in files with the extended format header that it writes.
  std::FILE* f = std::fopen(file.c_str(), "rb");
  ASSERT_NE(f, nullptr);
  std::vector<unsigned char> bytes(1 << 20);
  bytes.resize(std::fread(bytes.data(), 1, bytes.size(), f));
  std::fclose(f);
  ASSERT_GT(bytes.size(), 44u);
  EXPECT_TRUE(wavChunksFit(bytes.data(), bytes.size()));
  EXPECT_EQ(std::memcmp(bytes.data(), "RIFF", 4), 0);
  EXPECT_EQ(le32(&bytes[4]), bytes.size() - 8) << "the RIFF size was not written at the end";
  // Skips the RIFF tag, its size and the WAVE tag; the first chunk header starts here.
  std::size_t pos = 12;
  std::uint32_t format = 0;
  while (pos + 8 <= bytes.size() && std::memcmp(&bytes[pos], "data", 4) != 0) {
    if (std::memcmp(&bytes[pos], "fmt ", 4) == 0) {
      // Two 16-bit fields share each of these words: here the format tag is the low half and the
      // channel count the high half; at +20 the block size is low and the bits per sample high.
      EXPECT_EQ(le32(&bytes[pos + 8]) >> 16, kCh) << "channels";
      EXPECT_EQ(le32(&bytes[pos + 12]), rate) << "rate";
      EXPECT_EQ(le32(&bytes[pos + 20]) >> 16, 32u) << "bits";
      format = le32(&bytes[pos + 8]) & 0xFFFF;
      // 3 is IEEE float; 0xFFFE is the extensible header, which keeps the sample type further on,
      // so for that one it is the comparison of samples at the end that proves they are floats.
      EXPECT_TRUE(format == 3 || format == 0xFFFE) << "not float: " << format;
    }
    // Moves by the header's 8 bytes and the claimed size, with no padding byte, so it relies on
    // even-sized chunks ahead of the data.
    pos += 8 + le32(&bytes[pos + 4]);
  }
  ASSERT_NE(format, 0u) << "no format chunk";
  ASSERT_LT(pos + 8, bytes.size()) << "no data chunk";
  const std::uint32_t dataBytes = le32(&bytes[pos + 4]);
  EXPECT_EQ(dataBytes, kFrames * kCh * 4);
  // The data chunk must be the last thing in the file; this also keeps the reads below within the
  // bytes.
  ASSERT_EQ(pos + 8 + dataBytes, bytes.size()) << "the data claimed is not what the file holds";
  for (unsigned int i = 0; i < kFrames * kCh; ++i) {
    float v;
    std::memcpy(&v, &bytes[pos + 8 + 4 * i], 4);
    ASSERT_EQ(v, static_cast<float>(samples[i])) << "sample " << i;
  }
}

// The first part carries no number, and a name that already ends in .wav gets the number before
// that ending and no second ending.
TEST(WavRecordingFile, PartsAfterTheFirstAreNumberedBeforeTheirEnding) {
  EXPECT_EQ(recordingPartName("take", 1), "take.wav");
  EXPECT_EQ(recordingPartName("take", 2), "take-2.wav");
  EXPECT_EQ(recordingPartName("/tmp/night.wav", 3), "/tmp/night-3.wav");
}

INSTANTIATE_TEST_SUITE_P(Rates, WavRecording, ::testing::Values(44100u, 48000u, 96000u));

TEST(WavRecordingFile, AFileThatCannotBeMadeIsOneLineNamingIt) {
  try {
    openWavSink("/nonexistent-folder/take.wav", 44100);
    FAIL() << "no error";
  } catch (const std::runtime_error& error) {
    const std::string text = error.what();
    EXPECT_NE(text.find("/nonexistent-folder/take.wav"), std::string::npos) << text;
    EXPECT_EQ(text.find('\n'), std::string::npos) << text;
  }
}

// A stream back at another rate: what came so far closes the first file,
// what comes next goes to the second, none lost, the counts per file.
TEST_F(RecorderTest, AReplacedSinkGetsWhatFollowsAndTheOldOneItsTally) {
  recorder.start();
  push(1000);
  KeptFrames second;
  const Recorder::Tally first = recorder.replaceSink([&second] { return std::make_unique<KeepingSink>(second); });
  EXPECT_EQ(first.written, 1000u);
  EXPECT_EQ(first.dropped, 0u);
  EXPECT_EQ(kept.closes, 1);
  push(500);
  recorder.stop();
  EXPECT_EQ(frameNumbers(kept).size(), 1000u);
  ASSERT_EQ(frameNumbers(second).size(), 500u);
  EXPECT_EQ(frameNumbers(second).front(), 1000u);
  // The count starts again with the new sink: 500, not 1500.
  EXPECT_EQ(recorder.framesWritten(), 500u);
  EXPECT_EQ(second.closes, 1);
}

TEST_F(RecorderTest, ASinkThatCannotBeMadeClosesTheRecorder) {
  push(10);
  // The lambda names its return type because a body that only throws would be deduced as void. The
  // exception must reach the caller, and the old sink is closed all the same.
  EXPECT_THROW(recorder.replaceSink([]() -> std::unique_ptr<FrameSink> { throw std::runtime_error("no room"); }),
               std::runtime_error);
  EXPECT_EQ(kept.closes, 1);
  recorder.stop();
  EXPECT_EQ(kept.closes, 1) << "closed once";
}

}  // namespace
