// The sender's flood: reproducible from its seed, and carrying every kind of
// message the end-to-end runs rely on to shake the piece's MIDI input.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "tools/midi_sender/flood.h"
#include "tools/midi_sender/midi_script.h"

namespace {

// The generator comes by reference and keeps its place, so a second call carries on the stream
// where the first stopped.
std::vector<std::vector<unsigned char>> take(FloodGenerator& flood, int n) {
  std::vector<std::vector<unsigned char>> messages;
  for (int i = 0; i < n; ++i) messages.push_back(flood.next());
  return messages;
}

TEST(Flood, SameSeedSameStreamOtherSeedOtherStream) {
  // Two generators share seed 7, so they can be compared without either being rewound; the third
  // differs only in its seed.
  FloodGenerator a(7), b(7), c(8);
  const auto first = take(a, 2000);
  EXPECT_EQ(first, take(b, 2000));
  EXPECT_NE(first, take(c, 2000));
  // By now this generator has given 2000 messages, so matching the first batch again shows that
  // reseeding goes back to the stream's start.
  a.reseed(7);
  EXPECT_EQ(first, take(a, 2000));
}

TEST(Flood, CarriesNotesOfEveryChannelAndStrayBytes) {
  FloodGenerator flood(1);
  std::set<unsigned char> fullNoteStatuses;
  std::set<unsigned char> systemBytes;
  int cutShort = 0;
  int velocityZeroOns = 0;
  for (const auto& m : take(flood, 20000)) {
    ASSERT_GE(m.size(), 1u);
    ASSERT_LE(m.size(), 3u);
    ASSERT_GE(m[0], 0x80) << "every message starts with a status byte";
    for (std::size_t i = 1; i < m.size(); ++i) ASSERT_LT(m[i], 0x80) << "data bytes only after it";
    // Status bytes from 0xF0 up carry no channel, and here they must come alone, without data
    // bytes.
    if (m[0] >= 0xF0) {
      ASSERT_EQ(m.size(), 1u);
      systemBytes.insert(m[0]);
    } else if (m.size() == 3) {
      fullNoteStatuses.insert(m[0]);
      // The mask drops the channel: 0x93 & 0xF0 is 0x90, a note-on. With velocity 0, MIDI takes it
      // as a note-off.
      if ((m[0] & 0xF0) == 0x90 && m[2] == 0) ++velocityZeroOns;
    } else {
      // One or two bytes under a channel status, such as 0x90 60 with no velocity.
      ++cutShort;
    }
  }
  // Two kinds times sixteen channels, 0x80 to 0x9F; a full message of another kind would push the
  // count past 32.
  EXPECT_EQ(fullNoteStatuses.size(), 32u) << "note-on and note-off on all sixteen channels";
  EXPECT_EQ(systemBytes.size(), 16u) << "every system byte, sysex start and end among them";
  EXPECT_GT(cutShort, 0);
  EXPECT_GT(velocityZeroOns, 0);
}

TEST(FloodScript, ReadsRateSecondsAndSeed) {
  ScriptStep step;
  std::string error;
  ASSERT_TRUE(parseScriptLine("flood 800 2.5", step, error)) << error;
  EXPECT_EQ(step.kind, ScriptStep::kFlood);
  EXPECT_DOUBLE_EQ(step.rate, 800.0);
  EXPECT_DOUBLE_EQ(step.seconds, 2.5);
  EXPECT_FALSE(step.hasSeed);
  // Zero seconds is accepted, and the seed is the largest that 32 bits hold; one more is refused
  // below.
  ASSERT_TRUE(parseScriptLine("flood 1000 0 4294967295", step, error)) << error;
  EXPECT_TRUE(step.hasSeed);
  EXPECT_EQ(step.seed, 4294967295u);
}

TEST(Script, ControlChangeOnTheFirstChannel) {
  ScriptStep step;
  std::string error;
  ASSERT_TRUE(parseScriptLine("cc 64 127", step, error)) << error;
  EXPECT_EQ(step.kind, ScriptStep::kSend);
  EXPECT_EQ(step.bytes, (std::vector<unsigned char>{0xB0, 64, 127}));
  for (const char* line : {"cc", "cc 64", "cc 128 0", "cc 64 128", "cc 64 1 2", "cc x 1"}) {
    EXPECT_FALSE(parseScriptLine(line, step, error)) << line;
    EXPECT_FALSE(error.empty()) << line;
  }
}

TEST(FloodScript, RefusesWhatItCannotPlay) {
  // NaN compares false with any bound, so a plain "too low or too high" test would let it through.
  for (const char* line : {"flood", "flood 800", "flood 0 1", "flood -5 1", "flood 30000 1",
                           "flood 800 -1", "flood 800 soon", "flood 800 1 -1", "flood 800 1 x",
                           "flood 800 1 4294967296", "flood 800 1 2 3", "flood nan 1"}) {
    // Made anew for each line, so an earlier line's error text cannot satisfy the check.
    ScriptStep step;
    std::string error;
    EXPECT_FALSE(parseScriptLine(line, step, error)) << line;
    EXPECT_FALSE(error.empty()) << line;
  }
}

}  // namespace
