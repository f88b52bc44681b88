// The chunk layout check made before the sound library reads a WAV file.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "sound/wav_check.h"

namespace {

void put32(std::vector<unsigned char>& b, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<unsigned char>(v >> (8 * i)));
}

// RIFF/WAVE with a 16-byte "fmt " chunk, an optional extra chunk, and a
// "data" chunk that claims dataClaim bytes and holds dataHeld.
std::vector<unsigned char> wav(std::uint32_t dataClaim, std::uint32_t dataHeld,
                               std::uint32_t extraClaim = 0, bool extra = false) {
  std::vector<unsigned char> b = {'R', 'I', 'F', 'F'};
  put32(b, 0);
  b.insert(b.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
  put32(b, 16);
  b.resize(b.size() + 16, 0);
  if (extra) {
    b.insert(b.end(), {'L', 'I', 'S', 'T'});
    put32(b, extraClaim);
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
  EXPECT_TRUE(wavFileChunksFit("/nonexistent/arbor.wav"));
}

}  // namespace
