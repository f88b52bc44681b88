// The render's progress on standard error: how far (percent and frames),
// how fast (seconds of film made per second of wall time) and how long is
// left. On a terminal one line is redrawn in place, a few times a second;
// elsewhere (a log, a pipe) a plain line comes at each tenth of the way.
// At the end one line says what was made. One thread uses it.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

struct RenderProgress {
  std::uint64_t frames;       // made so far
  std::uint64_t totalFrames;  // in the film
  double filmSeconds;         // of film made so far
  double wallSeconds;         // since the render began
};

// "42% 756/1800 frames, 2.3x real time, 0:14 left"; before any wall time
// has passed, the speed and the time left are not told.
std::string describeProgress(const RenderProgress& progress);
// Whole minutes and seconds, "1:05"; hours too past an hour, "1:02:03".
std::string clockTime(double seconds);

class ProgressBar {
 public:
  // `terminal`: redraw in place (the stream is a terminal).
  ProgressBar(std::FILE* out, bool terminal);
  // Shows the progress, if a redraw or a line is due.
  void update(const RenderProgress& progress);
  // Takes the redrawn line away, so a line of the piece's own (a finished
  // tree's number) starts at the margin; the next update draws it again.
  void clear();
  // Takes the redrawn line away and writes `line` and a line end.
  void finish(const std::string& line);

 private:
  std::FILE* out;
  bool terminal;
  bool shown = false;
  double lastDrawn = -1.0;  // wall seconds of the last redraw
  int lastTenth = -1;       // of the plain lines
};
