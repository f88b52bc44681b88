// Decoding of TGA images and the loader's handling of files it cannot use.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "tests/support/exit_on_failure.h"
#include "tools/tga_write.h"
#include "view/tga.h"

namespace {

using Bytes = std::vector<unsigned char>;

// Filled by position in the tables: {10, 2, 1, 32} is a run-length encoded image, 2 wide and 1
// high, with 32 bits per pixel. Type 2 is the uncompressed kind. A fifth number gives the id
// field's length and a sixth the descriptor.
struct Header {
  int type = 2;
  int width = 0;
  int height = 0;
  int bits = 24;
  int idLength = 0;
  int descriptor = 0;
};

// A TGA file: header, an id field of idLength bytes, then body.
Bytes tgaFile(const Header& h, const Bytes& body) {
  // The header is 18 bytes long; whatever is not set below, such as the image origin, stays zero.
  Bytes file(18, 0);
  file[0] = static_cast<unsigned char>(h.idLength);
  file[1] = 0;
  file[2] = static_cast<unsigned char>(h.type);
  // Sizes are 16 bits with the low byte first: a width of 300 is stored as 0x2C, 0x01. The largest
  // that fits is 65535.
  file[12] = static_cast<unsigned char>(h.width & 0xff);
  file[13] = static_cast<unsigned char>(h.width >> 8);
  file[14] = static_cast<unsigned char>(h.height & 0xff);
  file[15] = static_cast<unsigned char>(h.height >> 8);
  file[16] = static_cast<unsigned char>(h.bits);
  file[17] = static_cast<unsigned char>(h.descriptor);
  // The id bytes count up from 0xA0, values the small pixel tables do not use, so a decoder that
  // failed to skip them would give visibly wrong pixels.
  for (int i = 0; i < h.idLength; ++i) file.push_back(static_cast<unsigned char>(0xA0 + i));
  file.insert(file.end(), body.begin(), body.end());
  return file;
}

// Also repeats whole packets, since it copies any byte sequence; zero times gives an empty result.
Bytes repeat(const Bytes& pixel, int times) {
  Bytes out;
  for (int i = 0; i < times; ++i) out.insert(out.end(), pixel.begin(), pixel.end());
  return out;
}

// count distinct 3-byte pixels, blue-green-red in the file: (i, i+1, i+2)
Bytes countingPixels(int count) {
  // No two neighbours are equal, so a pixel that is lost, doubled or shifted changes the result.
  // With at most 128 pixels the largest byte is 129, so nothing wraps.
  Bytes out;
  for (int i = 0; i < count; ++i) {
    out.push_back(static_cast<unsigned char>(i));
    out.push_back(static_cast<unsigned char>(i + 1));
    out.push_back(static_cast<unsigned char>(i + 2));
  }
  return out;
}

// The same pixels in red-green-blue order.
Bytes countingPixelsRgb(int count) {
  Bytes out;
  for (int i = 0; i < count; ++i) {
    out.push_back(static_cast<unsigned char>(i + 2));
    out.push_back(static_cast<unsigned char>(i + 1));
    out.push_back(static_cast<unsigned char>(i));
  }
  return out;
}

Bytes concat(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// Cuts the file short. A count above the size would pad with zeros instead, so callers pass less
// than the full length.
Bytes firstBytes(Bytes bytes, size_t count) {
  bytes.resize(count);
  return bytes;
}

// Needs a successful result: the range starts at the pixel pointer and runs for pixelBytes.
Bytes pixelsOf(const TgaResult& r) { return Bytes(r.pixels.get(), r.pixels.get() + r.pixelBytes); }

TgaResult decode(const Bytes& file) { return decodeTga(file.data(), file.size()); }

// ---------------------------------------------------------------- decoding

struct DecodeCase {
  // Becomes part of the gtest name, so it must be unique within the table and hold only letters,
  // digits and underscores.
  const char* name;
  Bytes file;
  int width;
  int height;
  int bytesPerPixel;
  Bytes pixels;
};

// The name alone, so a test's listed name is the same from build to build:
// gtest's own print of a struct is a dump of its bytes, pointers included.
void PrintTo(const DecodeCase& c, std::ostream* os) { *os << c.name; }

class TgaDecode : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(TgaDecode, GivesSizeAndRgbPixels) {
  const DecodeCase& c = GetParam();
  const TgaResult r = decode(c.file);
  // An assertion rather than an expectation, because the pixels read further down exist only when
  // decoding succeeded.
  ASSERT_EQ(r.status, TgaStatus::Ok);
  EXPECT_EQ(r.width, c.width);
  EXPECT_EQ(r.height, c.height);
  EXPECT_EQ(r.bytesPerPixel, c.bytesPerPixel);
  // This holds for images of zero width or height as well: they decode as Ok, with a buffer that
  // is not null but has no bytes.
  ASSERT_NE(r.pixels, nullptr);
  EXPECT_EQ(pixelsOf(r), c.pixels);
}

const Header k24{2, 2, 1, 24};
const Header kRle32{10, 2, 1, 32};

// In the run-length cases a packet byte of 128 or more is a run of that value less 127 pixels, and
// a smaller one is that value plus 1 raw pixels. So 129 repeats one pixel twice, 255 repeats it
// 128 times, and 2 announces three raw pixels. The 131 in RunAcrossRows makes four pixels and
// fills both rows of two. BitsRoundDown has 31 bits, which whole division by 8 makes 3 bytes.
INSTANTIATE_TEST_SUITE_P(
    Cases, TgaDecode,
    ::testing::Values(
        DecodeCase{"Uncompressed24", tgaFile(k24, {1, 2, 3, 4, 5, 6}), 2, 1, 3, {3, 2, 1, 6, 5, 4}},
        DecodeCase{"Uncompressed32KeepsAlpha", tgaFile({2, 1, 1, 32}, {1, 2, 3, 77}), 1, 1, 4,
                   {3, 2, 1, 77}},
        DecodeCase{"RunOfTwo32", tgaFile(kRle32, {129, 10, 20, 30, 40}), 2, 1, 4,
                   {30, 20, 10, 40, 30, 20, 10, 40}},
        DecodeCase{"Run128IsOnePixel", tgaFile({10, 1, 1, 24}, {128, 1, 2, 3}), 1, 1, 3, {3, 2, 1}},
        DecodeCase{"Run255Is128Pixels", tgaFile({10, 128, 1, 24}, {255, 1, 2, 3}), 128, 1, 3,
                   repeat({3, 2, 1}, 128)},
        DecodeCase{"Raw0IsOnePixel", tgaFile({10, 1, 1, 24}, {0, 1, 2, 3}), 1, 1, 3, {3, 2, 1}},
        DecodeCase{"Raw127Is128Pixels",
                   tgaFile({10, 128, 1, 24}, concat({127}, countingPixels(128))), 128, 1, 3,
                   countingPixelsRgb(128)},
        DecodeCase{"RawThenRun32", tgaFile({10, 3, 1, 32}, {0, 1, 2, 3, 4, 129, 5, 6, 7, 8}), 3, 1,
                   4, {3, 2, 1, 4, 7, 6, 5, 8, 7, 6, 5, 8}},
        DecodeCase{"RunAcrossRows", tgaFile({10, 2, 2, 24}, {131, 1, 2, 3}), 2, 2, 3,
                   repeat({3, 2, 1}, 4)},
        DecodeCase{"IdFieldSkipped", tgaFile({2, 2, 1, 24, 5}, {1, 2, 3, 4, 5, 6}), 2, 1, 3,
                   {3, 2, 1, 6, 5, 4}},
        DecodeCase{"IdFieldSkippedRle", tgaFile({10, 2, 1, 32, 5}, {129, 10, 20, 30, 40}), 2, 1, 4,
                   {30, 20, 10, 40, 30, 20, 10, 40}},
        // Rows keep the file's order whatever corner the descriptor names.
        DecodeCase{"TopLeftOriginNotFlipped", tgaFile({2, 1, 2, 24, 0, 0x20}, {1, 2, 3, 4, 5, 6}),
                   1, 2, 3, {3, 2, 1, 6, 5, 4}},
        DecodeCase{"BitsRoundDown", tgaFile({2, 1, 1, 31}, {1, 2, 3}), 1, 1, 3, {3, 2, 1}},
        // Packets that would run past the image are cut off at its end.
        DecodeCase{"RunPastImageClipped", tgaFile({10, 2, 1, 24}, {255, 1, 2, 3}), 2, 1, 3,
                   {3, 2, 1, 3, 2, 1}},
        DecodeCase{"RawPastImageClipped", tgaFile({10, 2, 1, 24}, concat({2}, countingPixels(3))), 2,
                   1, 3, countingPixelsRgb(2)},
        // The raw packet claims three pixels but the file ends after the two the image needs.
        DecodeCase{"RawPastImageAndFileClipped",
                   tgaFile({10, 2, 1, 24}, concat({2}, countingPixels(2))), 2, 1, 3,
                   countingPixelsRgb(2)},
        DecodeCase{"TrailingBytesIgnored", tgaFile(k24, {1, 2, 3, 4, 5, 6, 9, 9, 9, 9}), 2, 1, 3,
                   {3, 2, 1, 6, 5, 4}},
        DecodeCase{"ZeroWidthIsEmpty", tgaFile({2, 0, 5, 24}, {}), 0, 5, 3, {}},
        DecodeCase{"ZeroHeightRleIsEmpty", tgaFile({10, 7, 0, 32}, {}), 7, 0, 4, {}}),
    [](const ::testing::TestParamInfo<DecodeCase>& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------- failures

struct FailCase {
  const char* name;
  Bytes file;
  TgaStatus status;
  const char* line;  // what the loader writes on standard error, before the path
};

void PrintTo(const FailCase& c, std::ostream* os) { *os << c.name; }

// Claims about 17 GB of pixels in a file of 18 bytes. The expected answer is Truncated, not a lack
// of memory, so the claimed size has to be checked against the file's length. It stands above
// kFailures because that table copies it, and globals in one file are initialized in order.
const Bytes kHugeHeaderOnly = tgaFile({2, 65535, 65535, 32}, {});

// Used twice, for the decoder's status and for the loader's message and exit. Truncated cases stop
// at different points: IdFieldPastEnd keeps 20 of 23 bytes, so two of its five id bytes;
// RleEndsBeforeImage supplies two of four pixels; RleRawPacketCutOff announces two pixels, which
// take six bytes, and has five.
const std::vector<FailCase> kFailures = {
    {"ShortHeader", Bytes(17, 0), TgaStatus::Truncated, "Truncated image file: "},
    {"Empty", Bytes{}, TgaStatus::Truncated, "Truncated image file: "},
    {"IdFieldPastEnd", firstBytes(tgaFile({2, 0, 0, 24, 5}, {}), 20), TgaStatus::Truncated,
     "Truncated image file: "},
    {"UncompressedShort", tgaFile(k24, {1, 2, 3, 4, 5}), TgaStatus::Truncated,
     "Truncated image file: "},
    {"RleEndsBeforeImage", tgaFile({10, 4, 1, 24}, {129, 1, 2, 3}), TgaStatus::Truncated,
     "Truncated image file: "},
    {"RlePixelCutOff", tgaFile({10, 1, 1, 32}, {128, 1, 2, 3}), TgaStatus::Truncated,
     "Truncated image file: "},
    {"RleRawPacketCutOff", tgaFile({10, 2, 1, 24}, {1, 1, 2, 3, 4, 5}), TgaStatus::Truncated,
     "Truncated image file: "},
    {"HugeUncompressedHeaderOnly", kHugeHeaderOnly, TgaStatus::Truncated, "Truncated image file: "},
    {"HugeRleHeaderOnly", tgaFile({10, 65535, 65535, 32}, {128, 1, 2, 3, 4}), TgaStatus::Truncated,
     "Truncated image file: "},
    {"GreyScaleType3", tgaFile({3, 1, 1, 8}, {1}), TgaStatus::BadType, "Not a true-colour TGA image"},
    {"ColourMappedType1", tgaFile({1, 1, 1, 8}, {1}), TgaStatus::BadType,
     "Not a true-colour TGA image"},
    {"SixteenBit", tgaFile({2, 1, 1, 16}, {1, 2}), TgaStatus::BadDepth, "Not a 24- or 32-bit TGA image"},
    {"EightBitRle", tgaFile({10, 1, 1, 8}, {128, 1}), TgaStatus::BadDepth,
     "Not a 24- or 32-bit TGA image"},
};

class TgaFailure : public ::testing::TestWithParam<FailCase> {};

TEST_P(TgaFailure, DecoderReportsStatusWithoutPixels) {
  const FailCase& c = GetParam();
  const TgaResult r = decode(c.file);
  EXPECT_EQ(r.status, c.status);
  // A caller has nothing to free after a failure, even when the data ran out partway through the
  // image.
  EXPECT_EQ(r.pixels, nullptr);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TgaFailure, ::testing::ValuesIn(kFailures),
    [](const ::testing::TestParamInfo<FailCase>& info) { return std::string(info.param.name); });

TEST(TgaDecode, BadDepthStillGivesTheSize) {
  // The file has no pixel data at all, yet the answer is BadDepth, so the depth is judged before
  // the length. A width of 300 needs both of its bytes to be read.
  const TgaResult r = decode(tgaFile({2, 300, 2, 16}, {}));
  EXPECT_EQ(r.status, TgaStatus::BadDepth);
  EXPECT_TRUE(r.hasSize);
  EXPECT_EQ(r.width, 300);
  EXPECT_EQ(r.height, 2);
}

// Every prefix of a valid file is truncated and only the whole file decodes;
// random damage never takes the decoder outside its buffers (a sanitizer
// build checks that) and never yields a buffer of the wrong size.
TEST(TgaDecode, PrefixesAndDamagedFilesStayInBounds) {
  std::vector<unsigned char> rgba;
  for (int i = 0; i < 16 * 8; ++i) {
    const unsigned char v = static_cast<unsigned char>(i < 40 ? 9 : i * 37);
    rgba.insert(rgba.end(), {v, v, static_cast<unsigned char>(i), 255});
  }
  const Bytes file = encodeTgaRle32(16, 8, rgba);
  // Works only because the encoder puts nothing after the last packet: dropping a single byte
  // already leaves the image incomplete. The empty prefix is included.
  for (size_t n = 0; n < file.size(); ++n) {
    EXPECT_EQ(decodeTga(file.data(), n).status, TgaStatus::Truncated) << "prefix of " << n;
  }
  ASSERT_EQ(decode(file).status, TgaStatus::Ok);

  // The fixed seed gives the same 2000 damaged files on every run, so a failure can be repeated.
  std::minstd_rand random(1234);
  for (int round = 0; round < 2000; ++round) {
    Bytes damaged = file;
    const int hits = 1 + static_cast<int>(random() % 4);
    for (int h = 0; h < hits; ++h) damaged[random() % damaged.size()] = static_cast<unsigned char>(random());
    // Cuts off 0 to 19 bytes. The 128 pixels all differ and take far more room than that, so the
    // subtraction cannot wrap.
    damaged.resize(damaged.size() - random() % 20);
    const TgaResult r = decode(damaged);
    if (r.status == TgaStatus::Ok) {
      // Damage may still leave a decodable file, for instance when only a colour byte changed. The
      // cast comes first so that the product is formed in size_t, as a damaged header can claim
      // sizes whose product overflows an int.
      EXPECT_EQ(r.pixelBytes, static_cast<size_t>(r.width) * r.height * r.bytesPerPixel);
    } else {
      EXPECT_EQ(r.pixels, nullptr);
    }
  }
}

TEST(TgaDecode, ReadsBackWhatTheAssetWriterEncodes) {
  std::vector<unsigned char> rgba;
  std::minstd_rand random(99);
  for (int i = 0; i < 300 * 3; ++i) {
    // Long equal stretches and noisy ones, so both packet kinds and the
    // 128-pixel packet limit occur.
    const bool flat = (i / 150) % 2 == 0;
    const unsigned char v = flat ? 50 : static_cast<unsigned char>(random());
    rgba.insert(rgba.end(), {v, static_cast<unsigned char>(v / 2), 7, static_cast<unsigned char>(flat ? 0 : 200)});
  }
  const Bytes file = encodeTgaRle32(300, 3, rgba);
  const TgaResult r = decode(file);
  ASSERT_EQ(r.status, TgaStatus::Ok);
  EXPECT_EQ(r.width, 300);
  EXPECT_EQ(r.height, 3);
  EXPECT_EQ(r.bytesPerPixel, 4);
  // The file holds blue first, so equality with the red-first input shows that writer and decoder
  // swap the channels the same way.
  EXPECT_EQ(pixelsOf(r), rgba);
}

// ---------------------------------------------------------------- the loader

// A file of the test's own, removed afterwards.
class TgaFile : public ::testing::Test {
 protected:
  // Builds a path from the process id and the test's full name, so tests running side by side do
  // not share a file. Names of parameterized tests contain slashes, which would otherwise be read
  // as folders.
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(info->test_suite_name()) + "_" + info->name();
    for (char& ch : name) {
      if (ch == '/') ch = '_';
    }
    path_ = ::testing::TempDir() + "arbor_tga_" + std::to_string(getpid()) + "_" + name + ".tga";
  }
  // The result is ignored because some tests never create the file.
  void TearDown() override { std::remove(path_.c_str()); }

  // The stream closes on return, so the bytes are in the file before the loader opens it.
  void write(const Bytes& bytes) {
    std::ofstream out(path_, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
  std::string readBack(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  // The loader takes a char pointer that is not const, which c_str cannot give. The string's own
  // storage ends in a null character.
  char* path() { return &path_[0]; }

  std::string path_;
};

TEST_F(TgaFile, LoaderReturnsPixelsAndOverwritesTheSize) {
  write(tgaFile({10, 2, 1, 32}, {129, 10, 20, 30, 40}));
  // Starts from 256 by 256, so the checks for 2 and 1 fail if the loader leaves the caller's
  // values alone.
  int* width = new int(256);
  int* height = new int(256);
  unsigned char* pixels = rgb_tga(path(), width, height);
  EXPECT_EQ(*width, 2);
  EXPECT_EQ(*height, 1);
  EXPECT_EQ(Bytes(pixels, pixels + 8), (Bytes{30, 20, 10, 40, 30, 20, 10, 40}));
  // The loader hands over ownership of the pixels, an array, hence delete[].
  delete[] pixels;
  delete width;
  delete height;
}

TEST_F(TgaFile, LoaderCanReportTheDepth) {
  write(tgaFile({2, 2, 1, 24}, {1, 2, 3, 4, 5, 6}));
  int width = 0;
  int height = 0;
  int bytesPerPixel = 0;
  // The optional fourth argument receives the bytes per pixel, which the caller needs to know the
  // buffer's length: 2 x 1 x 3 is the 6 read below.
  unsigned char* pixels = rgb_tga(path(), &width, &height, &bytesPerPixel);
  EXPECT_EQ(bytesPerPixel, 3);
  EXPECT_EQ(Bytes(pixels, pixels + 6), (Bytes{3, 2, 1, 6, 5, 4}));
  delete[] pixels;
}

using TgaFileDeathTest = TgaFile;

TEST_F(TgaFileDeathTest, MissingFileSaysSoOnStandardOutputAndExitsWithOne) {
  const std::string missing = path_ + ".missing";
  const std::string captured = path_ + ".stdout";
  std::vector<char> name(missing.begin(), missing.end());
  name.push_back('\0');
  int width = 256;
  int height = 256;
  // The statement runs in a child process, so redirecting standard output there leaves the test's
  // own alone. Exit code 3 marks a failed redirect and cannot pass for the expected 1. The pattern
  // applies to standard error, which must stay empty; the message is read from the captured file
  // afterwards.
  EXPECT_EXIT(
      {
        if (std::freopen(captured.c_str(), "w", stdout) == nullptr) std::_Exit(3);
        startLikeThePiece([&] { rgb_tga(name.data(), &width, &height); });
      },
      ::testing::ExitedWithCode(1), "^$");
  EXPECT_EQ(readBack(captured), "Could not open the file: " + missing + "\n");
  std::remove(captured.c_str());
}

// Joins the temporary file of TgaFile with the failure table, so each case goes through the loader
// from disk.
class TgaLoaderFailure : public TgaFile, public ::testing::WithParamInterface<FailCase> {};

TEST_P(TgaLoaderFailure, OneLineNamingTheFileThenExitOne) {
  const FailCase& c = GetParam();
  write(c.file);
  int width = 256;
  int height = 256;
  // The gap before the path is left open because some of the table's lines stop short of the colon
  // or other text that leads up to it.
  const std::string expected = std::string(c.line) + ".*" + path_ + "\n";
  EXPECT_EXIT(startLikeThePiece([&] { rgb_tga(path(), &width, &height); }), ::testing::ExitedWithCode(1),
              ::testing::ContainsRegex("^" + expected + "$"));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TgaLoaderFailure, ::testing::ValuesIn(kFailures),
    [](const ::testing::TestParamInfo<FailCase>& info) { return std::string(info.param.name); });

// Holds the process to 1 GB more address space than it uses, then loads.
void loadWithLittleAddressSpace(char* path) {
  // The first number in statm is the process's total address space in pages. Zero stands for a
  // failed read and ends the process below.
  long pages = 0;
  if (FILE* statm = std::fopen("/proc/self/statm", "r")) {
    if (std::fscanf(statm, "%ld", &pages) != 1) pages = 0;
    std::fclose(statm);
  }
  // The limit counts what is already mapped, so the allowance is added to present use. At 4096
  // bytes a page, 50000 pages give 204.8 MB plus 1 GiB.
  const rlim_t limit = static_cast<rlim_t>(pages) * sysconf(_SC_PAGESIZE) + (1ull << 30);
  const rlimit cap{limit, limit};
  // Exit code 3 keeps a failed setup apart from the loader's own exit with 1.
  if (pages == 0 || setrlimit(RLIMIT_AS, &cap) != 0) std::_Exit(3);
  int width = 0;
  int height = 0;
  rgb_tga(path, &width, &height);
}

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define ARBOR_SANITIZED 1
#endif

// An image whose file really holds its run packets but whose pixels do not
// fit in the memory allowed: the process is held to a little more address
// space than it already uses.
TEST_F(TgaFileDeathTest, ImageTooLargeForMemorySaysSoAndExitsWithOne) {
#ifdef ARBOR_SANITIZED
  GTEST_SKIP() << "sanitizers reserve address space of their own";
#endif
  // 65535 x 65535 pixels of 3 bytes: 12.9 GB of pixels from 134 MB of runs.
  {
    std::ofstream out(path_, std::ios::binary);
    // Only the 18-byte header; the packets are streamed after it in blocks, so the test need not
    // hold the whole file in memory.
    const Bytes header = tgaFile({10, 65535, 65535, 24}, {});
    out.write(reinterpret_cast<const char*>(header.data()), static_cast<std::streamsize>(header.size()));
    const Bytes block = repeat({255, 1, 2, 3}, 16384);
    // Rounds up, as the last run may be partly used. The 4294836225 pixels are 33553408 full runs
    // and one pixel more, so 33553409 packets are written.
    const size_t packets = (65535ull * 65535ull + 127) / 128;
    for (size_t written = 0; written < packets; written += 16384) {
      // The last block is shorter: after 2047 full blocks, 15361 packets remain.
      const size_t count = std::min<size_t>(16384, packets - written);
      out.write(reinterpret_cast<const char*>(block.data()), static_cast<std::streamsize>(count * 4));
    }
    // A file cut short by a failed write would be reported as truncated and never reach the case
    // meant here.
    ASSERT_TRUE(out.good());
  }
  // The address space limit is set in the child process, so it does not hold for the tests that
  // follow.
  EXPECT_EXIT(startLikeThePiece([&] { loadWithLittleAddressSpace(path()); }), ::testing::ExitedWithCode(1),
              "^Not enough memory for the image " + path_ + ": 65535 x 65535\n$");
}

// The grass image the build makes, read where the program reads it.
TEST(GrassImage, DecodesToBlendableRgba) {
  // A writable array because the loader does not take a const path. The path is relative, so the
  // working directory matters.
  char path[] = "../grassblades.tga";
  std::ifstream in(path, std::ios::binary);
  ASSERT_TRUE(in) << "run from stage/sounds after building arbor_assets";
  const Bytes file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const TgaResult r = decode(file);
  ASSERT_EQ(r.status, TgaStatus::Ok);
  EXPECT_EQ(file[2], 10);  // run-length encoded
  EXPECT_EQ(r.bytesPerPixel, 4);
  int transparent = 0;
  int opaque = 0;
  // Starts at the first alpha byte and steps from pixel to pixel; this relies on the four bytes
  // per pixel checked above.
  for (size_t p = 3; p < r.pixelBytes; p += 4) {
    transparent += r.pixels[p] == 0;
    opaque += r.pixels[p] == 255;
  }
  // More than a tenth of the pixels must be fully clear and more than a tenth fully solid, so an
  // image whose alpha is the same everywhere fails.
  EXPECT_GT(transparent, r.width * r.height / 10);
  EXPECT_GT(opaque, r.width * r.height / 10);

  int width = 0;
  int height = 0;
  unsigned char* pixels = rgb_tga(path, &width, &height);
  EXPECT_EQ(width, r.width);
  EXPECT_EQ(height, r.height);
  // The loader must give exactly what decoding the same bytes in memory gave.
  EXPECT_EQ(Bytes(pixels, pixels + r.pixelBytes), pixelsOf(r));
  delete[] pixels;
}

}  // namespace
