// What the progress says, and how it shows on a terminal and elsewhere.
#include "render/progress.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

// The four fields are the frame, the total, the seconds of film made and the seconds spent. Time
// left is the time spent per frame times the frames to come: 10 s for 756 frames leaves 1044
// frames, 13.8 s, shown as 0:14.
TEST(Progress, TellsHowFarHowFastAndHowLongIsLeft) {
  struct Case {
    RenderProgress progress;
    const char* expected;
  };
  // With no time spent, as in the first case, there is no speed to divide out, so the text ends at
  // the frame count.
  const Case cases[] = {
      {{1, 1800, 1.0 / 30, 0.0}, "  0% 1/1800 frames"},
      {{756, 1800, 25.2, 10.0}, " 42% 756/1800 frames, 2.52x real time, 0:14 left"},
      {{900, 1800, 30.0, 60.0}, " 50% 900/1800 frames, 0.50x real time, 1:00 left"},
      {{1, 1000, 0.04, 4.0}, "  0% 1/1000 frames, 0.01x real time, 1:06:36 left"},
      {{1800, 1800, 60.0, 20.0}, "100% 1800/1800 frames, 3.00x real time, 0:00 left"},
  };
  for (const Case& c : cases) EXPECT_EQ(describeProgress(c.progress), c.expected);
  // Seconds are rounded before they are split into minutes, so 59.6 carries over to 1:00 and not
  // 0:60; a negative time counts as zero.
  EXPECT_EQ(clockTime(59.6), "1:00");
  EXPECT_EQ(clockTime(3725), "1:02:05");
  EXPECT_EQ(clockTime(-3), "0:00");
}

// Reads back all that the bar wrote. The rewind is required between writing and reading one
// stream, and c stays an int so that EOF differs from every byte.
std::string written(std::FILE* f) {
  std::rewind(f);
  std::string text;
  for (int c = std::fgetc(f); c != EOF; c = std::fgetc(f)) text += static_cast<char>(c);
  return text;
}

TEST(Progress, ElsewhereAPlainLineAtEachTenth) {
  std::FILE* f = std::tmpfile();
  ProgressBar bar(f, false);
  for (std::uint64_t frame = 1; frame <= 100; ++frame) bar.update({frame, 100, frame / 10.0, frame / 20.0});
  bar.finish("done");
  const std::string text = written(f);
  std::fclose(f);
  std::size_t lines = 0;
  for (char c : text) lines += c == '\n';
  EXPECT_EQ(lines, 12u) << text;  // 0, 10, ..., 100 percent, and the closing line
  EXPECT_EQ(text.find('\r'), std::string::npos);
  // At frame 20, 2 s of film took 1 s, and the 80 frames left take 4 s more.
  EXPECT_NE(text.find("arborvance: rendering  20% 20/100 frames, 2.00x real time, 0:04 left\n"), std::string::npos)
      << text;
  EXPECT_NE(text.find("arborvance: rendering 100% 100/100 frames"), std::string::npos);
  EXPECT_EQ(text.substr(text.size() - 5), "done\n");
}

TEST(Progress, OnATerminalOneLineRedrawnAFewTimesASecond) {
  std::FILE* f = std::tmpfile();
  ProgressBar bar(f, true);
  // A frame every hundredth of a second: a redraw at most every 0.2 s.
  for (std::uint64_t frame = 1; frame <= 100; ++frame) bar.update({frame, 100, frame / 10.0, frame / 100.0});
  bar.clear();
  bar.finish("done");
  const std::string text = written(f);
  std::fclose(f);
  EXPECT_EQ(text.find('\n'), text.size() - 1) << "one line end, the closing line's";
  std::size_t redraws = 0;
  for (std::size_t at = text.find("\rarborvance: rendering"); at != std::string::npos;
       at = text.find("\rarborvance: rendering", at + 1))
    ++redraws;
  // Redraws near 0.01, 0.21, 0.41, 0.61 and 0.81 s and one for the last frame make six; the bounds
  // leave one either way for rounding.
  EXPECT_GE(redraws, 5u);
  EXPECT_LE(redraws, 7u);
  EXPECT_NE(text.find("100% 100/100 frames"), std::string::npos) << "the last frame is always shown";
  EXPECT_EQ(text.substr(text.size() - 9), "\r\033[Kdone\n") << "the closing line replaces the bar";
}

}  // namespace
