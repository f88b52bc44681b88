// The comparison of the witness's count with the input's, over time given
// by the test, and the count both take of a message.

#include "midi/hearing_watch.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

constexpr long kNoWitness = -1;

struct Look {
  double at;
  long heard;  // the witness's count, or kNoWitness
  std::uint64_t delivered;  // the input's, from its count when followed
  bool deaf;  // what the look must find
};

TEST(HearingWatch, TheInputIsDeafOnlyWhenTheWitnessHeardWhatItNeverDelivered) {
  // Times a hair over kDeafAfter apart, which sums of decimals need.
  const double T = HearingWatch::kDeafAfter + 1e-9;
  const struct {
    const char* what;
    std::uint64_t deliveredAtFollow;
    std::vector<Look> looks;
  } cases[] = {
      {"a silent source never counts as deaf", 0, {{0, 0, 0, false}, {5, 0, 0, false}, {60, 0, 0, false}}},
      {"heard and delivered alike", 7,
       {{0, 0, 7, false}, {0.1, 2, 9, false}, {1, 5, 12, false}, {3, 9, 16, false}}},
      {"the input a moment ahead of the witness", 0,
       {{0, 0, 1, false}, {0.1, 0, 1, false}, {0.2, 1, 1, false}, {2, 1, 1, false}}},
      {"the witness a moment ahead of the input", 0,
       {{0, 1, 0, false}, {T - 0.1, 1, 1, false}, {5, 1, 1, false}}},
      {"heard, never delivered: deaf once kDeafAfter has passed", 0,
       {{0, 0, 0, false}, {0.1, 1, 0, false}, {0.1 + T - 0.05, 3, 0, false}, {0.1 + T, 3, 0, true}}},
      {"a single note missed is enough", 0, {{1, 1, 0, false}, {1 + T, 1, 0, true}}},
      {"deaf after a while of hearing: timed from the first note missed", 0,
       {{0, 4, 4, false}, {1, 4, 4, false}, {1.1, 5, 4, false}, {1.5, 6, 4, false}, {1.1 + T, 6, 4, true}}},
      {"a note missed right after one delivered still counts", 0,
       {{0, 0, 1, false}, {0.1, 1, 1, false}, {0.3, 2, 1, false}, {0.3 + T, 2, 1, true}}},
      {"delivered late, within kDeafAfter: not deaf", 0,
       {{0, 3, 0, false}, {T - 0.1, 3, 3, false}, {2 * T, 3, 3, false}}},
      {"partly delivered: timed from the first not delivered", 0,
       {{0, 2, 0, false}, {0.5, 4, 2, false}, {T + 0.1, 4, 2, false}, {0.5 + T, 4, 2, true}}},
      {"what the input delivered before the witness listened is not set against it", 5,
       {{0, 0, 0, false}, {0.1, 1, 0, false}, {0.1 + T, 1, 0, true}}},
      {"a witness that never connects never makes it deaf", 0,
       {{0, kNoWitness, 0, false}, {10, kNoWitness, 0, false}}},
      {"a witness that dies forgets what it heard", 0,
       {{0, 3, 0, false}, {0.5, kNoWitness, 0, false}, {T + 1, kNoWitness, 0, false}}},
  };
  for (const auto& c : cases) {
    HearingWatch watch;
    watch.follow(c.deliveredAtFollow);
    for (const Look& look : c.looks) {
      const std::optional<std::uint64_t> heard =
          look.heard == kNoWitness ? std::nullopt : std::optional<std::uint64_t>(look.heard);
      EXPECT_EQ(watch.deaf(look.at, heard, c.deliveredAtFollow + look.delivered), look.deaf)
          << c.what << ", at " << look.at;
    }
  }
}

// Followed again (the input reopened), the counts start over.
TEST(HearingWatch, FollowedAgainItForgetsWhatWasHeardBefore) {
  HearingWatch watch;
  watch.follow(0);
  EXPECT_FALSE(watch.deaf(0, 2, 0));
  EXPECT_TRUE(watch.deaf(HearingWatch::kDeafAfter, 2, 0));
  watch.follow(0);
  EXPECT_FALSE(watch.deaf(HearingWatch::kDeafAfter + 0.1, 0, 0));
  EXPECT_FALSE(watch.deaf(10, 0, 0));
  EXPECT_FALSE(watch.deaf(10.1, 1, 1));
  EXPECT_FALSE(watch.deaf(20, 1, 1));
}

TEST(HearingWatch, BothCountTheWholeChannelMessagesOfTheChannelListenedTo) {
  const struct {
    const char* what;
    std::vector<unsigned char> bytes;
    int channel;
    std::uint64_t count;
  } cases[] = {
      {"a note-on", {0x90, 60, 100}, 0, 1},
      {"a note-on of another channel", {0x91, 60, 100}, 0, 0},
      {"every channel", {0x91, 60, 100}, -1, 1},
      {"channel 16", {0x8F, 60, 0}, 15, 1},
      {"a program change: one data byte", {0xC0, 5}, 0, 1},
      {"channel pressure cut short", {0xD0}, 0, 0},
      {"a control change cut short", {0xB0, 64}, 0, 0},
      {"a note whose note is a status byte", {0x90, 0xFF, 0x40}, 0, 0},
      {"system messages are not counted", {0xF8, 0xFE, 0xFF}, 0, 0},
      {"a SysEx is not counted", {0xF0, 0x01, 0x02, 0x03, 0xF7}, 0, 0},
      {"notes a broken SysEx gathered", {0xF0, 0x01, 0x90, 60, 100, 0x90, 64, 100, 0xF7}, 0, 2},
      {"running status (data alone) is not counted", {60, 100}, 0, 0},
  };
  for (const auto& c : cases)
    EXPECT_EQ(listenedMessages(c.bytes.data(), c.bytes.size(), c.channel), c.count) << c.what;
}

}  // namespace
