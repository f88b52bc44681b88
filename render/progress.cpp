/*
 * Turns frame counts and elapsed seconds into progress text, written either as one redrawn
 * terminal line or as separate lines. update() decides whether anything is due, from the time last
 * drawn or the last tenth printed, and describeProgress() words it. finish() goes through clear(),
 * so the closing line replaces a drawn one.
 */
#include "render/progress.h"

#include <cmath>

namespace {
// Redraws on a terminal at most this often: the eye takes no more, and
// a slow terminal is not kept busy.
constexpr double kRedrawSeconds = 0.2;
}  // namespace

std::string clockTime(double seconds) {
  // Rounding comes before the split, so 59.6 seconds gives 1:00 and not 0:60.
  const long whole = std::lround(std::fmax(seconds, 0.0));
  char text[32];
  if (whole >= 3600) {
    std::snprintf(text, sizeof text, "%ld:%02ld:%02ld", whole / 3600, whole / 60 % 60, whole % 60);
  } else {
    std::snprintf(text, sizeof text, "%ld:%02ld", whole / 60, whole % 60);
  }
  return text;
}

std::string describeProgress(const RenderProgress& p) {
  const double share = p.totalFrames > 0 ? static_cast<double>(p.frames) / static_cast<double>(p.totalFrames) : 1.0;
  char text[160];
  // Integer division rounds down: 1799 of 1800 frames shows 99%, and 100% waits for the last one.
  const unsigned long long hundredths = p.totalFrames > 0 ? p.frames * 100 / p.totalFrames : 100;
  int n = std::snprintf(text, sizeof text, "%3llu%% %llu/%llu frames", hundredths,
                        static_cast<unsigned long long>(p.frames), static_cast<unsigned long long>(p.totalFrames));
  if (p.wallSeconds > 0.0 && p.frames > 0 && n > 0 && static_cast<std::size_t>(n) < sizeof text) {
    const double speed = p.filmSeconds / p.wallSeconds;
    // The time so far is scaled by what remains: 10 seconds for a quarter of the frames leaves 30.
    const double left = p.wallSeconds * (1.0 - share) / share;
    std::snprintf(text + n, sizeof text - static_cast<std::size_t>(n), ", %.2fx real time, %s left", speed,
                  clockTime(left).c_str());
  }
  return text;
}

ProgressBar::ProgressBar(std::FILE* stream, bool onTerminal) : out(stream), terminal(onTerminal) {}

void ProgressBar::update(const RenderProgress& p) {
  const bool last = p.frames >= p.totalFrames;
  if (terminal) {
    // The last frame skips the wait, so the line can end at 100%.
    if (!last && lastDrawn >= 0.0 && p.wallSeconds - lastDrawn < kRedrawSeconds) return;
    lastDrawn = p.wallSeconds;
    // Back to the margin, the line, and whatever was longer cleared away.
    std::fprintf(out, "\rarborvance: rendering %s\033[K", describeProgress(p).c_str());
    shown = true;
  } else {
    const int tenth = p.totalFrames > 0 ? static_cast<int>(p.frames * 10 / p.totalFrames) : 10;
    // lastTenth starts at -1, so the first call prints even at 0 frames.
    if (tenth == lastTenth) return;
    lastTenth = tenth;
    std::fprintf(out, "arborvance: rendering %s\n", describeProgress(p).c_str());
  }
  std::fflush(out);
}

void ProgressBar::clear() {
  if (!shown) return;
  std::fprintf(out, "\r\033[K");
  std::fflush(out);
  shown = false;
  lastDrawn = -1.0;
}

void ProgressBar::finish(const std::string& line) {
  clear();
  std::fprintf(out, "%s\n", line.c_str());
  std::fflush(out);
}
