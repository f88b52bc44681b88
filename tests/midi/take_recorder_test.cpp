// The MIDI take: the channel messages heard, at the times the clock gave,
// read back by the file player as the schedule they were.
#include "midi/take_recorder.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "midi/file_player.h"

namespace {

using Bytes = std::vector<unsigned char>;

// Gathers each run that forEachChannelMessage hands to its callback. The bytes are copied, so the
// result does not lean on the pointer after the callback returns and compares by value with the
// table below.
std::vector<Bytes> channelMessages(const Bytes& message) {
  std::vector<Bytes> found;
  forEachChannelMessage(message, [&](const unsigned char* b, std::size_t n) { found.emplace_back(b, b + n); });
  return found;
}

// The high half of a status byte says what the message is and the low half its channel, counted
// from 0, so 0x8F is a note-off on the sixteenth. Kinds 0xC and 0xD carry one data byte, the other
// channel kinds two. In 0x90 60 0x80 60 0 the second status arrives where a data byte was due, so
// the note-on is dropped and reading starts again at 0x80.
TEST(TakeRecorder, OnlyWholeChannelMessagesAreKept) {
  struct Case {
    const char* what;
    Bytes message;
    std::vector<Bytes> kept;
  };
  const std::vector<Case> cases = {
      {"a note-on", {0x90, 60, 100}, {{0x90, 60, 100}}},
      {"a note-off of channel 16", {0x8F, 60, 0}, {{0x8F, 60, 0}}},
      {"a program change takes one data byte", {0xC3, 5}, {{0xC3, 5}}},
      {"channel pressure takes one", {0xD0, 90}, {{0xD0, 90}}},
      {"a pitch bend takes two", {0xE1, 0, 64}, {{0xE1, 0, 64}}},
      {"clock, start and reset are system bytes", {0xF8}, {}},
      {"a reset", {0xFF}, {}},
      {"a SysEx with the note-ons it gathered", {0xF0, 0x90, 60, 100, 0x90, 62, 90, 0xF7},
       {{0x90, 60, 100}, {0x90, 62, 90}}},
      {"a note cut short by the end", {0x90, 60}, {}},
      {"a note cut short by another status", {0x90, 60, 0x80, 60, 0}, {{0x80, 60, 0}}},
      {"data with no status before it", {60, 100}, {}},
      {"two notes in one message", {0x90, 60, 100, 0x91, 62, 90}, {{0x90, 60, 100}, {0x91, 62, 90}}},
      {"nothing", {}, {}},
  };
  for (const Case& c : cases) EXPECT_EQ(channelMessages(c.message), c.kept) << c.what;
}

class TakeTest : public ::testing::Test {
 protected:
  // The process id keeps test runs that share a temporary folder apart.
  std::string path = ::testing::TempDir() + "take_" + std::to_string(getpid()) + ".mid";
  // Starting at 100 rather than 0 shows a take that stores the clock's reading instead of the time
  // since it began: every message would be 100 s late.
  ManualClock clock{100.0};
  void TearDown() override { std::remove(path.c_str()); }

  // A failed read is reported but does not end the test, so callers assert the number of messages
  // before they index into them.
  MidiSchedule readBack() {
    MidiSchedule schedule;
    std::string error;
    EXPECT_TRUE(readMidiSchedule(path, schedule, error)) << error;
    return schedule;
  }
};

TEST_F(TakeTest, MessagesComeBackAtTheTimesTheyWereHeard) {
  TakeRecorder take(path, clock);
  // The first two share a time and must keep their order. 2.0003 s falls between ticks: it is
  // 4000.6 ticks of half a millisecond, so the nearest is 4001, or 2.0005 s, within the tolerance
  // below.
  const std::vector<ScheduledMessage> heard = {
      {0.5, {0x90, 60, 100}}, {0.5, {0x90, 64, 100}}, {1.25, {0x80, 60, 0}},
      {2.0003, {0xC0, 7}},    {4.0, {0xB0, 64, 127}}, {67.891, {0x80, 64, 0}},
  };
  for (const ScheduledMessage& m : heard) {
    clock.set(100.0 + m.seconds);
    std::vector<unsigned char> bytes = m.bytes;
    take.hear(bytes);
    // start() is not called here, so the ring is emptied by hand. The first three messages wait in
    // it until the fourth, at 2.0003 s, and are then written together, which must not change their
    // times.
    if (m.seconds > 2.0) take.drain();  // the writer's work, by hand
  }
  clock.set(100.0 + 70.0);
  take.stop();
  EXPECT_EQ(take.messagesWritten(), heard.size());
  EXPECT_EQ(take.messagesDropped(), 0u);
  EXPECT_DOUBLE_EQ(take.seconds(), 70.0);
  EXPECT_EQ(take.failure(), "");

  const MidiSchedule schedule = readBack();
  ASSERT_EQ(schedule.messages.size(), heard.size());
  for (std::size_t i = 0; i < heard.size(); ++i) {
    EXPECT_EQ(schedule.messages[i].bytes, heard[i].bytes) << i;
    // Ticks of half a millisecond.
    EXPECT_NEAR(schedule.messages[i].seconds, heard[i].seconds, 0.00025 + 1e-9) << i;
  }
  // The last message is at 67.891 s, so the length has to come from the clock at stop().
  EXPECT_NEAR(schedule.length, 70.0, 1e-9) << "the take lasts until it was stopped";
}

TEST_F(TakeTest, ATakeOfSilenceIsAFileOfItsLength) {
  TakeRecorder take(path, clock);
  take.start();
  clock.set(112.5);
  take.stop();
  // A second stop() must change nothing: the file still reads back, and its length is still 112.5
  // - 100 = 12.5 s.
  take.stop();
  const MidiSchedule schedule = readBack();
  EXPECT_TRUE(schedule.messages.empty());
  EXPECT_NEAR(schedule.length, 12.5, 1e-9);
}

TEST_F(TakeTest, AFullRingDropsAndCounts) {
  TakeRecorder take(path, clock);
  std::vector<unsigned char> note = {0x90, 60, 100};
  // Nothing drains the ring during this loop, so a hear() that waited for room would hang here.
  // The ten messages past the ring's size are counted as dropped, and stop() writes out those that
  // fitted.
  for (std::uint32_t i = 0; i < TakeRecorder::kRingMessages + 10; ++i) take.hear(note);
  take.stop();
  EXPECT_EQ(take.messagesWritten(), TakeRecorder::kRingMessages);
  EXPECT_EQ(take.messagesDropped(), 10u);
  EXPECT_EQ(readBack().messages.size(), TakeRecorder::kRingMessages);
}

// A piece killed mid-take (here a child that ends without a word) leaves a
// take every reader plays: the messages written so far, the track's length
// that of the file.
TEST_F(TakeTest, ATakeNeverStoppedReadsBackAsFarAsItWasWritten) {
  // The child gets its own copy of the clock and the fixture; the file on disk is what the two
  // processes share.
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // Held by a bare pointer and not deleted, so no destructor gets to finish the take.
    TakeRecorder* take = new TakeRecorder(path, clock);  // never stopped
    for (int i = 0; i < 5; ++i) {
      clock.set(100.0 + i);
      std::vector<unsigned char> note = {0x90, static_cast<unsigned char>(60 + i), 100};
      take->hear(note);
      take->drain();
    }
    // _exit runs no destructors or exit handlers and flushes no stdio buffers, so the file holds
    // just what drain() had already passed to the system. It also keeps the child from going on
    // with the remaining tests.
    _exit(0);
  }
  int status = 0;
  // The parent reads only after the child has ended, so the file can no longer grow.
  waitpid(child, &status, 0);
  std::FILE* f = std::fopen(path.c_str(), "rb");
  ASSERT_NE(f, nullptr);
  unsigned char bytes[256];
  const std::size_t size = std::fread(bytes, 1, sizeof bytes, f);
  std::fclose(f);
  // A MIDI file opens with a 14-byte header chunk, then 8 bytes of track name and length, which
  // makes 22 before the first event.
  ASSERT_GT(size, 22u);
  // The track's length is stored high byte first at offsets 18 to 21; it must count every byte
  // after itself, the end of track included.
  const std::uint32_t length = (bytes[18] << 24) | (bytes[19] << 16) | (bytes[20] << 8) | bytes[21];
  EXPECT_EQ(length, size - 22);
  const unsigned char end[] = {0xFF, 0x2F, 0x00};
  EXPECT_EQ(std::memcmp(bytes + size - 3, end, 3), 0) << "no end of track";
  const MidiSchedule schedule = readBack();
  ASSERT_EQ(schedule.messages.size(), 5u);
  // The fifth note was heard with the clock at 104, four seconds into the take.
  EXPECT_NEAR(schedule.messages[4].seconds, 4.0, 1e-9);
}

TEST_F(TakeTest, ANameThatIsNotAFileIsRefused) {
  try {
    // /dev/null opens for writing without an error, so a successful open is not enough to accept a
    // name.
    TakeRecorder take("/dev/null", clock);
    FAIL() << "took a device for the take";
  } catch (const std::runtime_error& error) {
    EXPECT_STREQ(error.what(), "cannot write the MIDI take /dev/null: it is a device, not a file");
  }
}

TEST_F(TakeTest, AFileThatCannotBeMadeIsOneLine) {
  try {
    TakeRecorder take("/no/such/folder/take.mid", clock);
    FAIL() << "made a take in a folder that is not there";
  } catch (const std::runtime_error& error) {
    EXPECT_STREQ(error.what(), "cannot write the MIDI take /no/such/folder/take.mid: No such file or directory");
  }
}

}  // namespace
