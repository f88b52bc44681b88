// The project's WAV writer: the bytes the sound library wrote for the same
// samples, sizes that stay true while the file grows (judged in a child
// process that ends without closing it, as a killed piece does), a failed
// write that leaves the sizes of what is there, parts that go on past the
// size a file can hold, and names that are not files refused.
#include "sound/wav_writer.h"

#include <gtest/gtest.h>
#include <stk/FileWvOut.h>
#include <stk/Stk.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <signal.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include "sound/recorder.h"
#include "sound/wav_check.h"

namespace {

std::uint32_t le32(const std::vector<unsigned char>& b, std::size_t at) {
  return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<std::uint32_t>(b[at + 3]) << 24);
}

std::vector<unsigned char> readAll(const std::string& name) {
  std::ifstream in(name, std::ios::binary);
  return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), {});
}

class TempDir {
 public:
  TempDir() {
    char name[] = "/tmp/arbor_wav_writer.XXXXXX";
    path = mkdtemp(name);
  }
  ~TempDir() {
    std::string command = "rm -rf '" + path + "'";
    if (std::system(command.c_str()) != 0) std::perror("rm");
  }
  std::string path;
};

std::vector<float> tone(std::size_t frames) {
  std::vector<float> samples(frames * 2);
  for (std::size_t f = 0; f < frames; ++f) {
    samples[2 * f] = static_cast<float>(0.5 * std::sin(f * 0.01));
    samples[2 * f + 1] = static_cast<float>(-0.25 * std::cos(f * 0.003));
  }
  return samples;
}

// What any reader takes from the header: the sizes agree with each other
// and with the file, and the data holds whole frames.
struct Sizes {
  std::uint32_t riff, factFrames, data;
};
Sizes sizesOf(const std::vector<unsigned char>& bytes) {
  EXPECT_GE(bytes.size(), 80u);
  if (bytes.size() < 80) return {0, 0, 0};
  EXPECT_TRUE(wavChunksFit(bytes.data(), bytes.size()));
  const Sizes s{le32(bytes, 4), le32(bytes, 68), le32(bytes, 76)};
  EXPECT_EQ(s.riff, s.data + 72);
  EXPECT_EQ(s.factFrames * 8, s.data);
  EXPECT_LE(s.data + 80u, bytes.size());
  return s;
}

// Ends the child without a word and without closing anything.
[[noreturn]] void vanish() { _exit(0); }

int waitFor(pid_t child) {
  int status = 0;
  waitpid(child, &status, 0);
  return status;
}

}  // namespace

class WavWriterAgainstLibrary : public ::testing::TestWithParam<std::pair<unsigned, std::size_t>> {};

// The library's own file, with the RIFF size RIFF wants (it writes the
// whole file's length there), is the writer's byte for byte.
TEST_P(WavWriterAgainstLibrary, WritesTheLibrarysBytesForTheSameSamples) {
  const auto [rate, frames] = GetParam();
  TempDir dir;
  const std::vector<float> samples = tone(frames);
  {
    WavWriter writer(dir.path + "/ours.wav", rate);
    // In uneven pieces, as the recorder's drains come.
    std::size_t at = 0;
    for (std::size_t n = 1; at < frames; n = n * 3 + 1) {
      const std::size_t piece = std::min(n, frames - at);
      writer.write(&samples[2 * at], piece);
      at += piece;
    }
    writer.close();
  }
  {
    stk::Stk::showWarnings(false);
    stk::Stk::setSampleRate(rate);
    stk::FileWvOut theirs(dir.path + "/theirs.wav", 2, stk::FileWrite::FILE_WAV, stk::Stk::STK_FLOAT32);
    stk::StkFrames block(frames, 2);
    for (std::size_t i = 0; i < 2 * frames; ++i) block[i] = samples[i];
    if (frames > 0) theirs.tick(block);
    theirs.closeFile();
    stk::Stk::showWarnings(true);
  }
  std::vector<unsigned char> theirs = readAll(dir.path + "/theirs.wav");
  const std::uint32_t riff = static_cast<std::uint32_t>(theirs.size() - 8);
  for (int i = 0; i < 4; ++i) theirs[4 + i] = static_cast<unsigned char>(riff >> (8 * i));
  const std::vector<unsigned char> ours = readAll(dir.path + "/ours.wav");
  EXPECT_EQ(ours, theirs);
  EXPECT_EQ(sizesOf(ours).data, frames * 8);
}

INSTANTIATE_TEST_SUITE_P(RatesAndLengths, WavWriterAgainstLibrary,
                         ::testing::Values(std::make_pair(44100u, std::size_t{0}), std::make_pair(44100u, std::size_t{1}),
                                           std::make_pair(48000u, std::size_t{70001}),
                                           std::make_pair(96000u, std::size_t{4097})));

// A process that ends with the file open, as one killed does, leaves sizes
// at most a second of sound behind the samples that are there.
TEST(WavWriterGrowing, AFileNeverClosedReadsShortByAtMostASecond) {
  constexpr unsigned kRate = 8000;
  TempDir dir;
  const std::string name = dir.path + "/take.wav";
  const std::vector<float> second = tone(kRate / 10);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    WavWriter* writer = new WavWriter(name, kRate);  // never destroyed
    for (int i = 0; i < 35; ++i) writer->write(second.data(), kRate / 10);
    vanish();
  }
  waitFor(child);
  const std::vector<unsigned char> bytes = readAll(name);
  ASSERT_EQ(bytes.size(), 80u + 35 * (kRate / 10) * 8);
  const Sizes sizes = sizesOf(bytes);
  EXPECT_GE(sizes.factFrames + kRate, 35u * (kRate / 10));
  EXPECT_GE(sizes.factFrames, 3u * kRate);
}

// The file may grow no further (here the process's own limit, as a full
// disk does): the write throws, and the sizes are those of the whole
// frames that reached the file.
TEST(WavWriterGrowing, AFailedWriteLeavesTheSizesOfWhatIsThere) {
  TempDir dir;
  const std::string name = dir.path + "/take.wav";
  const std::vector<float> samples = tone(1000);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{80 + 8 * 2500 + 3, 80 + 8 * 2500 + 3};  // a frame cut in two at the end
    setrlimit(RLIMIT_FSIZE, &limit);
    WavWriter* writer = new WavWriter(name, 44100);
    int thrown = 0;
    for (int i = 0; i < 5; ++i) {
      try {
        writer->write(samples.data(), 1000);
      } catch (const std::runtime_error&) {
        ++thrown;
      }
    }
    _exit(thrown == 3 ? 0 : 1);
  }
  const int status = waitFor(child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the writes past the limit did not throw";
  const std::vector<unsigned char> bytes = readAll(name);
  EXPECT_EQ(bytes.size(), 80u + 8 * 2500);
  EXPECT_EQ(sizesOf(bytes).factFrames, 2500u);
}

// Past the size one file holds (here a small one), the sound goes on in
// NAME-2.wav, NAME-3.wav: each a whole file, together every frame in order.
TEST(WavParts, AFullFileGoesOnInTheNextPartAndThePartsHoldEveryFrame) {
  TempDir dir;
  const std::string name = dir.path + "/night.wav";
  const std::vector<float> samples = tone(1000);
  std::vector<std::string> notes;
  {
    Recorder recorder(openWavSink(
        name, 44100, 1,
        [&notes](const std::string& full, const std::string& next, int part) {
          notes.push_back(full + " " + next + " " + std::to_string(part));
        },
        8 * 400));
    std::vector<double> block(2 * 100);
    for (int b = 0; b < 10; ++b) {
      for (int i = 0; i < 200; ++i) block[i] = samples[200 * b + i];
      recorder.push(block.data(), 100);
      recorder.drain();
    }
    recorder.stop();
    EXPECT_TRUE(recorder.failure().empty()) << recorder.failure();
  }
  const std::vector<std::string> expected = {name + " " + dir.path + "/night-2.wav 2",
                                             dir.path + "/night-2.wav " + dir.path + "/night-3.wav 3"};
  EXPECT_EQ(notes, expected);
  std::vector<float> read;
  for (int part = 1; part <= 3; ++part) {
    const std::vector<unsigned char> bytes = readAll(recordingPartName(name, part));
    const Sizes sizes = sizesOf(bytes);
    EXPECT_EQ(sizes.factFrames, part < 3 ? 400u : 200u);
    const float* at = reinterpret_cast<const float*>(bytes.data() + 80);
    read.insert(read.end(), at, at + sizes.data / 4);
  }
  EXPECT_EQ(read, samples);
}

// The program's own limit is the format's: the RIFF size of a full file
// still fits its 32 bits.
TEST(WavParts, TheLargestFileStillFitsTheFormatsSizes) {
  EXPECT_LE(WavWriter::kMaxDataBytes + 72, 0xFFFFFFFFull);
  EXPECT_GT(WavWriter::kMaxDataBytes + 72 + 8, 0xFFFFFFFFull);
  EXPECT_EQ(WavWriter::kMaxDataBytes % 8, 0u);
}

// A name that is not a regular file is refused and left as it was.
TEST(WavWriterNames, ANameThatIsNotAFileIsRefusedAndLeftAsItWas) {
  TempDir dir;
  const std::string fifo = dir.path + "/fifo.wav", link = dir.path + "/link.wav", folder = dir.path + "/folder.wav";
  const std::string target = dir.path + "/target";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
  ASSERT_EQ(symlink(target.c_str(), link.c_str()), 0);
  ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
  const struct {
    std::string name, kind;
    mode_t type;
  } cases[] = {{fifo, "a FIFO", S_IFIFO}, {link, "a symbolic link", S_IFLNK}, {folder, "a folder", S_IFDIR},
               {"/dev/null", "a device", S_IFCHR}};
  for (const auto& c : cases) {
    try {
      WavWriter writer(c.name, 44100);
      ADD_FAILURE() << c.name << " was taken";
    } catch (const std::runtime_error& error) {
      const std::string text = error.what();
      EXPECT_NE(text.find(c.name), std::string::npos) << text;
      EXPECT_NE(text.find(c.kind), std::string::npos) << text;
      EXPECT_EQ(text.find('\n'), std::string::npos) << text;
    }
    struct stat st;
    ASSERT_EQ(lstat(c.name.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & S_IFMT, c.type) << c.name;
  }
  struct stat st;
  EXPECT_NE(lstat(target.c_str(), &st), 0) << "the link's target was made";
}
