// ffmpeg, run as a child process for the film: started from an argument
// vector (posix_spawnp, no shell), so no name is ever read as shell words,
// and every file it is given is named "file:PATH", so none is read as a
// protocol or, beginning with "-", as an option. With a feed, its standard
// input is a pipe the pictures are written into: a full pipe holds the
// writer back until ffmpeg has read, so no frame is ever dropped. Its
// standard error goes to a file of its own, for the last words of a
// failure. It runs in a process group of its own: a Ctrl-C at the
// terminal is the render's to answer, and it ends ffmpeg itself.
//
// Threads: one thread starts, feeds, finishes and stops it.
#pragma once

#include <sys/types.h>

#include <atomic>
#include <cstddef>
#include <cstdio>
#include <string>
#include <vector>

// What the pictures become: H.264 in yuv420p, the colour format every
// player reads; FFV1 in Matroska, lossless; or a PNG file a frame.
enum class PictureFormat { h264, ffv1, png };

// ffmpeg's arguments for the pictures alone, of the size at the rate: for
// H.264 raw yuv420p frames (render/yuv_convert.h), for FFV1 and PNG raw
// rgb24 ones, rows from the top, kept as they are. A PNG `video` is the
// image muxer's name with its frame number (render/film_files.h).
std::vector<std::string> encodeArguments(int width, int height, int fps, const std::string& video,
                                         PictureFormat pictures = PictureFormat::h264);
// ffmpeg's arguments for the sound alone: raw 32-bit float stereo frames
// at the rate, to AAC, or, lossless, kept as they are in Matroska.
std::vector<std::string> soundArguments(unsigned sampleRate, const std::string& audio, bool lossless = false);
// ffmpeg's arguments that put the pictures and the sound into the film,
// each as it is, in `container` (ffmpeg's name: "mp4", "mov", "matroska").
std::vector<std::string> muxArguments(const std::string& video, const std::string& audio,
                                      const std::string& film, const std::string& container = "mp4");

class FfmpegPipe {
 public:
  // Starts `program` (ffmpeg, looked for on PATH) with `arguments` (the
  // program's name not among them). Throws a StartupError, status 1, with
  // one line when it cannot be started.
  FfmpegPipe(const std::string& program, const std::vector<std::string>& arguments, bool feed);
  ~FfmpegPipe();  // stops it if it still runs
  FfmpegPipe(const FfmpegPipe&) = delete;
  FfmpegPipe& operator=(const FfmpegPipe&) = delete;

  // Writes all of `bytes` into the feed; false once the program has
  // stopped reading (it ended, or failed).
  bool write(const void* bytes, std::size_t size);
  // Closes the feed and waits for the program to end. Returns its exit
  // status, or 128 plus the signal that ended it.
  int finish();
  // Ends the program at once; harmless once it has ended.
  void stop();
  // The last line the program wrote on its standard error, or empty.
  std::string lastWords() const;
  // While it runs; -1 once it has been waited for.
  pid_t pid() const { return child.load(); }

 private:
  std::atomic<pid_t> child{-1};
  int feedFd = -1;
  std::FILE* errors = nullptr;
  int status = -1;
};
