// MyAudio against a real JACK server (with_jack.sh, whose period is in
// ARBOR_JACK_PERIOD), and without any audio system at all.

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <rtaudio/RtAudio.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

#include "tests/support/exit_on_failure.h"
#include "sound/my_audio.h"

namespace {

// What the audio thread saw, checked on the test thread.
struct Seen {
  std::atomic<int> calls{0};
  std::atomic<unsigned int> lastFrames{0};
  std::atomic<bool> sizeChanged{false};
  std::atomic<bool> missingBuffer{false};
  std::atomic<bool> wrongUserData{false};
};
Seen seen;
int marker;

int countingCallback(void* output, void* input, unsigned int frames, double, RtAudioStreamStatus,
                     void* userData) {
  unsigned int before = seen.lastFrames.exchange(frames);
  if (before != 0 && before != frames) seen.sizeChanged = true;
  if (output == nullptr || input == nullptr) seen.missingBuffer = true;
  if (userData != &marker) seen.wrongUserData = true;
  static_cast<double*>(output)[0] = 0.0;
  seen.calls++;
  return 0;
}

unsigned int jackPeriod() {
  const char* period = std::getenv("ARBOR_JACK_PERIOD");
  return period == nullptr ? 0 : static_cast<unsigned int>(std::atoi(period));
}

// Points the audio library's JACK back end at a server that does not exist.
void withoutJack() { setenv("JACK_DEFAULT_SERVER", "arbor_no_such_server", 1); }

std::string readFile(const std::string& path) {
  std::ifstream in(path);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

TEST(MyAudio, RunsADuplexStreamAtTheBufferSizeTheLibraryChose) {
  ASSERT_NE(jackPeriod(), 0u) << "run beside a JACK server (with_jack.sh)";
  MyAudio audio(2, 44100, 512);
  ::testing::internal::CaptureStderr();
  audio.setup(countingCallback, &marker);
  std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(audio.bufferSize(), jackPeriod());
  EXPECT_THAT(err, ::testing::HasSubstr("Buffer size defined by RtAudio: " +
                                        std::to_string(jackPeriod()) + "\n"));

  ::testing::internal::CaptureStdout();
  audio.start();
  EXPECT_THAT(::testing::internal::GetCapturedStdout(),
              ::testing::MatchesRegex("stream latency: [0-9]+ frames\n"));
  for (int i = 0; i < 500 && seen.calls < 5; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ASSERT_GE(seen.calls, 5) << "the callback did not run";
  EXPECT_EQ(seen.lastFrames, audio.bufferSize());
  EXPECT_FALSE(seen.sizeChanged);
  EXPECT_FALSE(seen.missingBuffer) << "not a duplex stream";
  EXPECT_FALSE(seen.wrongUserData);

  audio.stop();
  int calls = seen.calls;
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_EQ(seen.calls, calls) << "the callback runs after stop";
  audio.stop();
}

// The output device by id or by a part of its name: JACK's one device is
// "system".
TEST(MyAudio, OpensTheOutputDeviceNamedByIdOrByAPartOfItsName) {
  for (const char* device : {"0", "SYST"}) {
    MyAudio audio(2, 44100, 512);
    ::testing::internal::CaptureStderr();
    audio.setup(countingCallback, &marker, device);
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_TRUE(audio.isOpen()) << device;
    EXPECT_THAT(err, ::testing::HasSubstr("Buffer size defined by RtAudio: ")) << device;
    EXPECT_THAT(err, ::testing::Not(::testing::HasSubstr("output alone"))) << device;
    audio.stop();
    EXPECT_FALSE(audio.isOpen()) << device;
  }
}

TEST(MyAudioDeathTest, ADeviceThatMatchesNothingEndsWithTheDevicesThereAre) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  for (const char* device : {"hdmi", "1"}) {
    EXPECT_EXIT(
        {
          MyAudio audio(2, 44100, 512);
          startLikeThePiece([&] { audio.setup(countingCallback, nullptr, device); });
        },
        ::testing::ExitedWithCode(1),
        ::testing::EndsWith(std::string("arborvance: no audio device matches \"") + device +
                            "\"; the devices are: 0 system\n"));
  }
}

// Beside a server whose device has no inputs (E2E_JACK_CAPTURE=0, see
// tests/sound/CMakeLists.txt): one line, then a stream of output alone.
TEST(MyAudioOutputOnly, PlaysThroughTheOutputAloneWhenDuplexFails) {
  const char* capture = std::getenv("E2E_JACK_CAPTURE");
  if (capture == nullptr || std::string(capture) != "0") GTEST_SKIP() << "needs a server without inputs";
  MyAudio audio(2, 44100, 512);
  ::testing::internal::CaptureStderr();
  audio.setup(countingCallback, &marker);
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_THAT(err, ::testing::ContainsRegex("arborvance: no duplex stream \\(.+\\): playing through the output alone\n"));
  ::testing::internal::CaptureStdout();
  audio.start();
  ::testing::internal::GetCapturedStdout();
  for (int i = 0; i < 500 && seen.calls < 5; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ASSERT_GE(seen.calls, 5) << "the callback did not run";
  EXPECT_TRUE(seen.missingBuffer) << "an input buffer came with a stream of output alone";
  audio.stop();
}

// A rate the server does not run at: the stream opens at the server's own,
// says so in one line, and reports the rate it runs at.
TEST(MyAudio, ARateTheServerRefusesGivesWayToTheServersOwn) {
  MyAudio audio(2, 48000, 512);
  ::testing::internal::CaptureStderr();
  audio.setup(countingCallback, &marker);
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_TRUE(audio.isOpen());
  EXPECT_EQ(audio.streamRate(), 44100u);
  EXPECT_THAT(err, ::testing::HasSubstr("arborvance: the sound server runs at 44100 Hz: playing at 44100 Hz\n"));
  audio.stop();
}

TEST(MyAudio, StopWithoutSetupDoesNothing) {
  MyAudio audio(2, 44100, 512);
  audio.stop();
  audio.stop();
  EXPECT_EQ(audio.bufferSize(), 512u);
}

TEST(MyAudioDeathTest, NullCallbackEndsBeforeAnyLibraryObject) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // Without JACK the library, once created, would speak on standard error
  // at once; so a bare line shows that nothing of it was made.
  EXPECT_EXIT(
      {
        withoutJack();
        MyAudio audio(2, 44100, 512);
        startLikeThePiece([&] { audio.setup(nullptr, nullptr); });
      },
      ::testing::ExitedWithCode(1), ::testing::Eq("No callback provided!\n"));
}

struct OpenCase {
  const char* what;
  unsigned int channels;
  unsigned int sampleRate;
  const char* message;  // part of the library's message
};

class MyAudioOpenDeathTest : public ::testing::TestWithParam<OpenCase> {};

TEST_P(MyAudioOpenDeathTest, AStreamTheLibraryRefusesEndsWithItsMessage) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const OpenCase& c = GetParam();
  EXPECT_EXIT(
      {
        MyAudio audio(c.channels, c.sampleRate, 512);
        startLikeThePiece([&] { audio.setup(countingCallback, nullptr); });
      },
      ::testing::ExitedWithCode(1), ::testing::HasSubstr(c.message));
}

INSTANTIATE_TEST_SUITE_P(
    Streams, MyAudioOpenDeathTest,
    ::testing::Values(OpenCase{"MoreChannelsThanTheDevice", 3, 44100, "number of channels (3)"}),
    [](const ::testing::TestParamInfo<OpenCase>& info) { return std::string(info.param.what); });

TEST(MyAudioDeathTest, NoAudioDeviceEndsWithOneLineOnStandardOutput) {
  // The child must write where this process reads: a plain fork, run before
  // any test has started a library thread.
  GTEST_FLAG_SET(death_test_style, "fast");
  char path[] = "/tmp/arbor_audio_out_XXXXXX";
  int fd = mkstemp(path);
  ASSERT_GE(fd, 0);
  close(fd);
  EXPECT_EXIT(
      {
        withoutJack();
        if (std::freopen(path, "w", stdout) == nullptr) std::_Exit(3);
        MyAudio audio(2, 44100, 512);
        startLikeThePiece([&] { audio.setup(countingCallback, nullptr); });
      },
      ::testing::ExitedWithCode(1), "");
  std::string out = readFile(path);
  std::remove(path);
  if (out.empty()) GTEST_SKIP() << "an audio system other than JACK is present here";
  EXPECT_EQ(out, "no audio devices found!\n");
}

}  // namespace
