#include "render/ffmpeg_pipe.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "core/failure.h"

extern char** environ;

namespace {

// Enough to hold a few frames' worth of rows ahead of ffmpeg's reads; the
// system may give less, which only means more, shorter waits.
constexpr int kPipeBytes = 1 << 20;

// x264's threads. Its output depends on their number, so it is fixed: the
// same pictures give the same film whatever the machine's cores. Twelve:
// at 3840x2160, ffmpeg alone encoded the render's frames at 50 frames a
// second with four threads (2.5 cores busy), 65 with eight, 94 with twelve
// and 97 with sixteen; at 1920x1080 four already made 230 a second.
constexpr const char* kX264Threads = "12";

std::string file(const std::string& path) { return "file:" + path; }

}  // namespace

std::vector<std::string> encodeArguments(int width, int height, int fps, const std::string& video,
                                         PictureFormat pictures) {
  const char* given = pictures == PictureFormat::h264 ? "yuv420p" : "rgb24";
  std::vector<std::string> arguments = {"-hide_banner", "-nostdin", "-loglevel", "error", "-y",
                                        "-f", "rawvideo", "-pix_fmt", given,
                                        "-video_size", std::to_string(width) + "x" + std::to_string(height),
                                        "-framerate", std::to_string(fps), "-i", "pipe:0"};
  switch (pictures) {
    case PictureFormat::h264:
      arguments.insert(arguments.end(), {
          // What the frames are, for the players: BT.709 in the limited range.
          "-colorspace", "bt709", "-color_primaries", "bt709", "-color_trc", "bt709", "-color_range", "tv",
          "-c:v", "libx264", "-preset", "veryfast", "-crf", "18",
          "-threads", kX264Threads, "-pix_fmt", "yuv420p", "-f", "mp4"});
      break;
    case PictureFormat::ffv1:
      // Every frame a key frame, in a fixed number of slices (which, not
      // the threads, decide the bytes), each with its checksum; bgr0 is
      // FFV1's 8-bit RGB, the same values repacked.
      arguments.insert(arguments.end(), {"-c:v", "ffv1", "-level", "3", "-g", "1", "-slices", "24", "-slicecrc", "1",
                                         "-threads", "8", "-pix_fmt", "bgr0", "-f", "matroska"});
      break;
    case PictureFormat::png:
      // Each frame a file of its own, whichever thread compresses it.
      arguments.insert(arguments.end(), {"-c:v", "png", "-threads", "8", "-pix_fmt", "rgb24", "-f", "image2"});
      break;
  }
  arguments.push_back(file(video));
  return arguments;
}

std::vector<std::string> soundArguments(unsigned sampleRate, const std::string& audio, bool lossless) {
  std::vector<std::string> arguments = {"-hide_banner", "-nostdin", "-loglevel", "error", "-y",
                                        "-f", "f32le", "-ar", std::to_string(sampleRate), "-ac", "2", "-i", "pipe:0"};
  if (lossless) {
    arguments.insert(arguments.end(), {"-c:a", "pcm_f32le", "-f", "matroska"});
  } else {
    arguments.insert(arguments.end(), {"-c:a", "aac", "-b:a", "192k", "-f", "mp4"});
  }
  arguments.push_back(file(audio));
  return arguments;
}

std::vector<std::string> muxArguments(const std::string& video, const std::string& audio,
                                      const std::string& film, const std::string& container) {
  std::vector<std::string> arguments = {"-hide_banner", "-nostdin", "-loglevel", "error", "-y",
                                        "-i", file(video), "-i", file(audio),
                                        "-map", "0:v:0", "-map", "1:a:0", "-c", "copy"};
  // The index at the front, so a browser plays before it has it all; a
  // Matroska file has its cues where players look for them already.
  if (container != "matroska") arguments.insert(arguments.end(), {"-movflags", "+faststart"});
  arguments.insert(arguments.end(), {"-f", container, file(film)});
  return arguments;
}

FfmpegPipe::FfmpegPipe(const std::string& program, const std::vector<std::string>& arguments, bool feed) {
  errors = std::tmpfile();
  if (errors == nullptr)
    throw StartupError("arborvance: cannot start " + program + ": no file for its messages: " +
                       std::strerror(errno) + "\n");
  int pipeFds[2] = {-1, -1};
  // Close-on-exec matters because two encoders run at once: a second child that inherited this
  // write end would keep the first one's input open, and finish() would wait for ever.
  if (feed && pipe2(pipeFds, O_CLOEXEC) != 0)
    throw StartupError("arborvance: cannot start " + program + ": " + std::strerror(errno) + "\n");

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (feed) {
    // The duplicate on standard input does not carry the close-on-exec flag, so it alone survives
    // into the program.
    posix_spawn_file_actions_adddup2(&actions, pipeFds[0], STDIN_FILENO);
  } else {
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  }
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, fileno(errors), STDERR_FILENO);

  // The render blocks its stop signals for the thread that waits for them
  // and ignores a broken pipe: the child starts with neither.
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t none, defaults;
  sigemptyset(&none);
  sigemptyset(&defaults);
  for (int signal : {SIGINT, SIGTERM, SIGPIPE}) sigaddset(&defaults, signal);
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  posix_spawnattr_setpgroup(&attributes, 0);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETPGROUP);

  // The spawn call wants writable, null-terminated strings: `name` and `copies` own them and must
  // outlive it. The pointers are taken once `copies` is complete, since growing it could move the
  // text.
  std::vector<char*> argv;
  std::string name = program;
  argv.push_back(name.data());
  std::vector<std::string> copies = arguments;
  for (std::string& a : copies) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = -1;
  const int spawned = posix_spawnp(&pid, program.c_str(), &actions, &attributes, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  // With the parent's read end closed, the child holds the only one, so a write after its death
  // fails instead of blocking on a full pipe.
  if (feed) close(pipeFds[0]);
  // posix_spawnp returns the error number itself, so the message uses `spawned`, not errno.
  if (spawned != 0) {
    if (feed) close(pipeFds[1]);
    throw StartupError("arborvance: cannot start " + program + ": " + std::strerror(spawned) +
                       (spawned == ENOENT ? " (is it installed?)" : "") + "\n");
  }
  child.store(pid);
  if (feed) {
    feedFd = pipeFds[1];
    fcntl(feedFd, F_SETPIPE_SZ, kPipeBytes);
  }
}

FfmpegPipe::~FfmpegPipe() {
  stop();
  if (feedFd >= 0) close(feedFd);
  if (errors != nullptr) std::fclose(errors);
}

// A pipe may take only part of the bytes, so the loop goes on from where the last write stopped. A
// false return for an ended program relies on SIGPIPE being ignored, as renderFilm() arranges.
bool FfmpegPipe::write(const void* bytes, std::size_t size) {
  const char* p = static_cast<const char*>(bytes);
  while (size > 0) {
    const ssize_t n = ::write(feedFd, p, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    p += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

int FfmpegPipe::finish() {
  // The feed closes before the wait: ffmpeg ends its output only when it sees the end of its
  // input.
  if (feedFd >= 0) {
    close(feedFd);
    feedFd = -1;
  }
  const pid_t pid = child.load();
  if (pid <= 0) return status;
  int raw = 0;
  pid_t waited;
  do {
    waited = waitpid(pid, &raw, 0);
  } while (waited < 0 && errno == EINTR);
  child.store(-1);
  // A normal exit gives its own code, a death by SIGKILL gives 128 + 9 = 137, and a failed wait
  // counts as 1. The value is kept for later calls.
  status = waited != pid ? 1 : WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
  return status;
}

void FfmpegPipe::stop() {
  const pid_t pid = child.exchange(-1);
  if (pid <= 0) return;
  kill(pid, SIGKILL);
  while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
  }
}

std::string FfmpegPipe::lastWords() const {
  if (errors == nullptr) return std::string();
  std::string last, line;
  // The child's standard error shares this file's offset, so rewinding while it still writes would
  // move its writes too.
  std::rewind(errors);
  for (int c = std::fgetc(errors); c != EOF; c = std::fgetc(errors)) {
    if (c == '\n' || c == '\r') {
      if (!line.empty()) last = line;
      line.clear();
    } else {
      line += static_cast<char>(c);
    }
  }
  // Text after the final line break wins over the last complete line; blank lines are passed over,
  // so "a\nb\n\n" gives "b".
  return line.empty() ? last : line;
}
