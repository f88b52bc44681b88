// The ffmpeg pipe against stand-ins: a shell reading its input, one that
// ends at once, one that is not there. And the arguments ffmpeg is given.
#include "render/ffmpeg_pipe.h"

#include <gtest/gtest.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/failure.h"

namespace {

// True where b directly follows a, as an option's value does. Writing i + 1 < size() rather than i
// < size() - 1 matters for an empty list, where the unsigned subtraction would wrap round. It does
// not tell how often a pair occurs, so the tests count where that matters.
bool has(const std::vector<std::string>& args, const std::string& a, const std::string& b) {
  for (std::size_t i = 0; i + 1 < args.size(); ++i)
    if (args[i] == a && args[i + 1] == b) return true;
  return false;
}

TEST(FfmpegPipe, EveryFileIsNamedAsAFileAndTheFilmIsH264WithAac) {
  const std::vector<std::string> encode = encodeArguments(1920, 1080, 30, "-odd name.mp4");
  // Without the file: prefix a name that starts with a dash would be read as an option, and one
  // like pipe:film.mp4 as a protocol.
  EXPECT_EQ(encode.back(), "file:-odd name.mp4");
  EXPECT_TRUE(has(encode, "-video_size", "1920x1080"));
  EXPECT_TRUE(has(encode, "-framerate", "30"));
  // Once for the raw frames on the way in and once for the encoded film.
  EXPECT_EQ(std::count(encode.begin(), encode.end(), "yuv420p"), 2) << "what comes in goes out";
  EXPECT_TRUE(has(encode, "-i", "pipe:0"));
  EXPECT_TRUE(has(encode, "-colorspace", "bt709"));
  EXPECT_TRUE(has(encode, "-c:v", "libx264"));
  EXPECT_TRUE(has(encode, "-pix_fmt", "yuv420p"));

  const std::vector<std::string> sound = soundArguments(48000, "|s.m4a");
  // Raw samples have no header, so ffmpeg must be told their format, rate and channel count.
  EXPECT_TRUE(has(sound, "-f", "f32le"));
  EXPECT_TRUE(has(sound, "-ar", "48000"));
  EXPECT_TRUE(has(sound, "-ac", "2"));
  EXPECT_TRUE(has(sound, "-c:a", "aac"));
  EXPECT_EQ(sound.back(), "file:|s.m4a");

  const std::vector<std::string> mux = muxArguments("v.mp4", "-s.m4a", "pipe:film.mp4");
  EXPECT_TRUE(has(mux, "-i", "file:v.mp4"));
  EXPECT_TRUE(has(mux, "-i", "file:-s.m4a"));
  EXPECT_EQ(mux.back(), "file:pipe:film.mp4");
  // Picture and sound are already encoded when they are joined, so the streams are copied, not
  // encoded again.
  EXPECT_TRUE(has(mux, "-c", "copy"));
  EXPECT_TRUE(has(mux, "-f", "mp4"));
  EXPECT_TRUE(has(mux, "-movflags", "+faststart"));
  const std::vector<std::string> mkv = muxArguments("v.mp4", "s.m4a", "film.mkv", "matroska");
  EXPECT_TRUE(has(mkv, "-f", "matroska"));
  // faststart moves an MP4's index to the front of the file; Matroska has no such flag.
  EXPECT_FALSE(has(mkv, "-movflags", "+faststart"));
  EXPECT_TRUE(has(muxArguments("v.mp4", "s.m4a", "film.mov", "mov"), "-f", "mov"));
}

TEST(FfmpegPipe, LosslessPicturesAndSoundAreTheRgbAndTheFloatsAsTheyAre) {
  const std::vector<std::string> ffv1 = encodeArguments(64, 48, 25, "v.mkv", PictureFormat::ffv1);
  EXPECT_TRUE(has(ffv1, "-pix_fmt", "rgb24"));
  EXPECT_TRUE(has(ffv1, "-c:v", "ffv1"));
  EXPECT_TRUE(has(ffv1, "-f", "matroska"));
  EXPECT_TRUE(has(ffv1, "-video_size", "64x48"));
  EXPECT_EQ(ffv1.back(), "file:v.mkv");
  const std::vector<std::string> png = encodeArguments(64, 48, 25, "d/%05d.png", PictureFormat::png);
  EXPECT_EQ(std::count(png.begin(), png.end(), "rgb24"), 2) << "what comes in goes out";
  EXPECT_TRUE(has(png, "-c:v", "png"));
  EXPECT_TRUE(has(png, "-f", "image2"));
  EXPECT_EQ(png.back(), "file:d/%05d.png");
  for (const auto* args : {&ffv1, &png}) EXPECT_EQ(std::count(args->begin(), args->end(), "-threads"), 1);
  const std::vector<std::string> sound = soundArguments(44100, "s.mka", true);
  // The last argument, true, asks for the floats unchanged in place of AAC.
  EXPECT_TRUE(has(sound, "-c:a", "pcm_f32le"));
  EXPECT_TRUE(has(sound, "-f", "matroska"));
}

TEST(FfmpegPipe, TheFeedReachesTheProgramWhole) {
  const std::string out = ::testing::TempDir() + "ffmpeg_pipe_feed_" + std::to_string(getpid());
  // After -c and its script, sh takes the next argument as $0, so the path reaches the script
  // without being pasted into its text.
  FfmpegPipe child("sh", {"-c", "cat > \"$0\"", out}, true);
  // 3 MiB is far more than a pipe holds, so write() has to carry on until cat has taken the whole
  // frame.
  std::vector<unsigned char> frame(3 << 20);
  // Since 7 is odd, the pattern runs through all 256 byte values before it repeats, and a small
  // slip in position shows.
  for (std::size_t i = 0; i < frame.size(); ++i) frame[i] = static_cast<unsigned char>(i * 7);
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(child.write(frame.data(), frame.size()));
  // cat ends only at the end of its input, so finish() has to close the feed before it waits.
  EXPECT_EQ(child.finish(), 0);
  EXPECT_EQ(child.pid(), -1);
  std::FILE* f = std::fopen(out.c_str(), "rb");
  ASSERT_NE(f, nullptr);
  std::vector<unsigned char> got(frame.size());
  for (int i = 0; i < 3; ++i) {
    ASSERT_EQ(std::fread(got.data(), 1, got.size(), f), got.size());
    EXPECT_TRUE(got == frame) << "frame " << i;
  }
  EXPECT_EQ(std::fgetc(f), EOF);
  std::fclose(f);
  std::remove(out.c_str());
}

TEST(FfmpegPipe, AProgramThatEndsEarlyRefusesTheFeedAndLeavesItsLastWords) {
  // The render ignores a broken pipe, so a write tells of it instead.
  signal(SIGPIPE, SIG_IGN);
  FfmpegPipe child("sh", {"-c", "echo first >&2; echo 'Unknown encoder libx264' >&2; exit 3"}, true);
  std::vector<unsigned char> frame(1 << 20);
  bool refused = false;
  // This shell never reads its input, and 1 MiB does not fit in the pipe, so a write fails once
  // the child is gone. The limit of 64 ends the loop even if none is refused.
  for (int i = 0; i < 64 && !refused; ++i) refused = !child.write(frame.data(), frame.size());
  EXPECT_TRUE(refused);
  EXPECT_EQ(child.finish(), 3);
  // Of the two lines on stderr the later one is kept, without its newline.
  EXPECT_EQ(child.lastWords(), "Unknown encoder libx264");
}

TEST(FfmpegPipe, AMissingProgramIsOneLine) {
  try {
    // The failed start has to surface in the constructor, with the system's reason, not later as
    // an exit status.
    FfmpegPipe child("arbor-no-such-ffmpeg", {"-version"}, false);
    FAIL() << "started a program that is not there";
  } catch (const StartupError& error) {
    EXPECT_EQ(error.status(), 1);
    EXPECT_EQ(error.text(), "arborvance: cannot start arbor-no-such-ffmpeg: No such file or directory "
                            "(is it installed?)\n");
  }
}

TEST(FfmpegPipe, StopEndsItAtOnceAndTheChildHasNoneOfTheBlockedSignals) {
  // A child that waits for SIGTERM: it must hear it, though this thread may
  // block it, as the piece's start does.
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGTERM);
  // A blocked signal stays blocked across fork and exec. Unless the child's mask is cleared, the
  // TERM below would stay pending, the shell would loop on and finish() would never return.
  pthread_sigmask(SIG_BLOCK, &set, nullptr);
  FfmpegPipe waiting("sh", {"-c", "trap 'exit 9' TERM; while :; do sleep 0.01; done"}, false);
  pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
  // This must be fatal: kill() with -1 signals every process it may reach, and with 0 the caller's
  // own group.
  ASSERT_GT(waiting.pid(), 0);
  // The shell sets its trap straight away; a TERM before that ends it too.
  kill(waiting.pid(), SIGTERM);
  const int status = waiting.finish();
  // 9 comes from the trap. A shell killed before setting it is reported as 128 + 15 = 143, the way
  // shells themselves do.
  EXPECT_TRUE(status == 9 || status == 128 + SIGTERM) << status;

  FfmpegPipe forever("sh", {"-c", "while :; do sleep 1; done"}, false);
  // The loop has no end of its own, so stop() must end the child itself; merely waiting would
  // hang.
  forever.stop();
  EXPECT_EQ(forever.pid(), -1);
}

}  // namespace
