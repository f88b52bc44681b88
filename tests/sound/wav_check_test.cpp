// The chunk layout check made before the sound library reads a WAV file.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "sound/wav_check.h"

namespace {

void put32(std::vector<unsigned char>& b, std::uint32_t v) {
  // Lowest byte first, as WAV files store numbers: 16 becomes 16, 0, 0, 0.
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<unsigned char>(v >> (8 * i)));
}

// RIFF/WAVE with a 16-byte "fmt " chunk, an optional extra chunk, and a
// "data" chunk that claims dataClaim bytes and holds dataHeld.
std::vector<unsigned char> wav(std::uint32_t dataClaim, std::uint32_t dataHeld,
                               std::uint32_t extraClaim = 0, bool extra = false) {
  std::vector<unsigned char> b = {'R', 'I', 'F', 'F'};
  // The RIFF size and the body of the format chunk stay zero, as only the chunk layout is judged.
  // Without the extra chunk the header is 12 + 8 + 16 + 8 = 44 bytes.
  put32(b, 0);
  b.insert(b.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
  put32(b, 16);
  b.resize(b.size() + 16, 0);
  if (extra) {
    b.insert(b.end(), {'L', 'I', 'S', 'T'});
    put32(b, extraClaim);
    // Three bytes of body and then one of padding: a walk that forgot the padding would look for
    // the data chunk one byte too early.
    b.resize(b.size() + 3, 0);
    b.push_back(0);  // pad to an even length
  }
  b.insert(b.end(), {'d', 'a', 't', 'a'});
  put32(b, dataClaim);
  b.resize(b.size() + dataHeld, 0);
  return b;
}

struct Case {
  const char* name;
  std::vector<unsigned char> bytes;
  bool fits;
};

TEST(WavChunks, FitOrNot) {
  // Sizes are 32-bit: 0xfffffff8 plus the 8 header bytes wraps to 0, so a walk in 32 bits would
  // never move on. Bytes that are no WAV file, or that end within a chunk header, count as
  // fitting.
  const std::vector<Case> cases = {
      {"whole file", wav(100, 100), true},
      {"odd chunk padded", wav(8, 8, 3, true), true},
      {"data cut short by a little", wav(120, 100), false},
      {"data claiming four gigabytes", wav(0xfffffff0u, 100), false},
      {"chunk of size -8", wav(8, 8, 0xfffffff8u, true), false},
      {"not a WAV file", {'j', 'u', 'n', 'k', 0, 1, 2, 3, 4, 5, 6, 7, 8}, true},
      {"header cut short", {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E', 'f', 'm'}, true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(wavChunksFit(c.bytes.data(), c.bytes.size()), c.fits) << c.name;
}

TEST(WavChunks, AMissingFileIsLeftToTheLibrary) {
  EXPECT_EQ(checkSoundFile("/nonexistent/arbor.wav").verdict, SoundFileCheck::kPasses);
}

// A scratch folder for files of every kind a sound file's name can stand for.
class SoundFileKinds : public ::testing::Test {
 protected:
  std::string dir;
  void SetUp() override {
    char pattern[] = "/tmp/arbor_wav_check_XXXXXX";
    // A fatal failure here also keeps the test body from running, so no case writes without a
    // folder.
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir = pattern;
  }
  void TearDown() override {
    // rmdir needs an empty folder, so the files go first. Removing a link takes away the link and
    // not what it points to, so /dev/zero is left alone.
    for (const std::string& p : made) std::remove(p.c_str());
    rmdir(dir.c_str());
  }
  std::string path(const char* name) {
    // Recorded before the file exists, so TearDown also finds the links and pipes that the cases
    // make themselves.
    made.push_back(dir + "/" + name);
    return made.back();
  }
  // The bytes, then a hole up to size: the file claims size bytes but takes
  // no room on the disk.
  std::string write(const char* name, const std::vector<unsigned char>& bytes, std::uint64_t size = 0) {
    const std::string p = path(name);
    std::FILE* f = std::fopen(p.c_str(), "wb");
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
    // With the default size of 0 the file keeps just its bytes; a larger size extends it, and the
    // added part reads as zeros.
    if (size > bytes.size()) {
      EXPECT_EQ(truncate(p.c_str(), static_cast<off_t>(size)), 0);
    }
    return p;
  }

 private:
  std::vector<std::string> made;
};

TEST_F(SoundFileKinds, OnlyRegularFilesOfBoundedSizeWithFittingChunksPass) {
  const std::uint64_t limit = kMaxSoundFileBytes;
  // The header takes 44 bytes, so this claim ends exactly at the limit. The case one byte over
  // claims one byte more as well, so its chunks still fit and only the size can refuse it.
  const std::uint32_t fitsLimit = static_cast<std::uint32_t>(limit - 44);
  const struct {
    const char* name;
    std::function<std::string()> make;
    SoundFileCheck::Verdict verdict;
  } cases[] = {
      {"a whole small file", [&] { return write("small.wav", wav(100, 100)); }, SoundFileCheck::kPasses},
      {"exactly the largest size", [&] { return write("limit.wav", wav(fitsLimit, 0), limit); },
       SoundFileCheck::kPasses},
      {"a byte more than the largest size", [&] { return write("over.wav", wav(fitsLimit + 1, 0), limit + 1); },
       SoundFileCheck::kTooLarge},
      {"500 MB with a valid header", [&] { return write("big.wav", wav(500000000, 0), 500000044); },
       SoundFileCheck::kTooLarge},
      {"sample data past the end", [&] { return write("short.wav", wav(120, 100)); },
       SoundFileCheck::kChunkPastEnd},
      {"a link to a regular file", [&] {
         const std::string target = write("target.wav", wav(100, 100));
         const std::string p = path("link.wav");
         EXPECT_EQ(symlink(target.c_str(), p.c_str()), 0);
         return p;
       }, SoundFileCheck::kPasses},
      {"a link to /dev/zero", [&] {
         const std::string p = path("zero.wav");
         EXPECT_EQ(symlink("/dev/zero", p.c_str()), 0);
         return p;
       }, SoundFileCheck::kNotRegular},
      {"a pipe with no writer", [&] {
         // Opening a pipe for reading with no writer normally blocks, so a check that opened it
         // before looking at its kind would hang here.
         const std::string p = path("fifo.wav");
         EXPECT_EQ(mkfifo(p.c_str(), 0600), 0);
         return p;
       }, SoundFileCheck::kNotRegular},
      {"a folder", [&] { return dir; }, SoundFileCheck::kNotRegular},
  };
  for (const auto& c : cases) {
    const std::string p = c.make();
    const SoundFileCheck check = checkSoundFile(p.c_str());
    EXPECT_EQ(check.verdict, c.verdict) << c.name;
    // The refusal text must be empty exactly when the file passes, so that a caller can go by
    // either.
    EXPECT_EQ(soundFileRefusal(p.c_str(), check).empty(), c.verdict == SoundFileCheck::kPasses) << c.name;
  }
}

TEST(SoundFileRefusal, OneLineNamingTheFileAndWhy) {
  // Filled by hand, so no file is needed; the size is set only here because, of the three
  // messages, only this one gives it.
  SoundFileCheck big;
  big.verdict = SoundFileCheck::kTooLarge;
  big.size = 500000044;
  EXPECT_EQ(soundFileRefusal("./fill.wav", big),
            "Sound file too large: ./fill.wav (500000044 bytes, at most " + std::to_string(kMaxSoundFileBytes) + ")");
  SoundFileCheck pipe;
  pipe.verdict = SoundFileCheck::kNotRegular;
  EXPECT_EQ(soundFileRefusal("./fill.wav", pipe), "Sound file is not a regular file: ./fill.wav");
  SoundFileCheck damaged;
  damaged.verdict = SoundFileCheck::kChunkPastEnd;
  EXPECT_EQ(soundFileRefusal("./whine.wav", damaged), "Damaged sound file: ./whine.wav (a chunk runs past its end)");
}

}  // namespace
