// The MIDI file player: the schedule read from files written here, and the
// playing of it against a clock that only counts.
#include "midi/file_player.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <string>
#include <thread>
#include <vector>

#include "tests/midi/midi_file_writer.h"

using namespace midi_test;

namespace {

std::string tempPath(const std::string& name) {
  return ::testing::TempDir() + "file_player_" + std::to_string(getpid()) + "_" + name;
}

MidiSchedule readOk(const Bytes& bytes) {
  const std::string path = tempPath("ok.mid");
  writeFile(path, bytes);
  MidiSchedule schedule;
  std::string error;
  EXPECT_TRUE(readMidiSchedule(path, schedule, error)) << error;
  std::remove(path.c_str());
  return schedule;
}

void expectSchedule(const MidiSchedule& schedule, const std::vector<ScheduledMessage>& expected) {
  ASSERT_EQ(schedule.messages.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_NEAR(schedule.messages[i].seconds, expected[i].seconds, 1e-9) << "message " << i;
    EXPECT_EQ(schedule.messages[i].bytes, expected[i].bytes) << "message " << i;
  }
}

// 480 ticks a quarter; half a second a quarter, then a whole second from
// tick 480. The note-off of 60 is a note-on of velocity 0 in running status,
// and so is the program change after it; text, sysex and the key signature
// are not channel messages and stay out.
Bytes typeZero() {
  return midiFile(0, 480,
                  {track({{0, tempo(500000)},
                          {0, {0xFF, 0x01, 0x03, 'a', 'b', 'c'}},
                          {0, {0x90, 60, 100}},
                          {480, {60, 0}},
                          {0, tempo(1000000)},
                          {0, {0xF0, 0x03, 0x7E, 0x01, 0xF7}},
                          {0, {0xC1, 5}},
                          {240, {7}},
                          {240, {0x90, 62, 90}},
                          {0, {0xFF, 0x59, 0x02, 0x00, 0x00}},
                          {480, {0x80, 62, 0}},
                          {0, endOfTrack()}})});
}

TEST(MidiSchedule, TypeZeroWithRunningStatusAndATempoChange) {
  const MidiSchedule schedule = readOk(typeZero());
  expectSchedule(schedule, {{0.0, {0x90, 60, 100}},
                            {0.5, {0x90, 60, 0}},
                            {0.5, {0xC1, 5}},
                            {1.0, {0xC1, 7}},
                            {1.5, {0x90, 62, 90}},
                            {2.5, {0x80, 62, 0}}});
  EXPECT_NEAR(schedule.length, 2.5, 1e-9);
}

// The tempo map lives in track 0 and times every track; a note held across
// the change is timed in both tempos. At one tick track 1 comes before 2.
TEST(MidiSchedule, TypeOneTracksMergedUnderTheTempoTrack) {
  const Bytes file = midiFile(
      1, 480,
      {track({{0, tempo(500000)}, {960, tempo(250000)}, {960, endOfTrack()}}),
       track({{480, {0x91, 64, 80}}, {960, {64, 0}}, {0, endOfTrack()}}),
       track({{480, {0x92, 67, 70}}, {1920, {0x82, 67, 0}}, {0, endOfTrack()}})});
  const MidiSchedule schedule = readOk(file);
  expectSchedule(schedule, {{0.5, {0x91, 64, 80}},
                            {0.5, {0x92, 67, 70}},
                            {1.25, {0x91, 64, 0}},
                            {1.75, {0x82, 67, 0}}});
  EXPECT_NEAR(schedule.length, 1.75, 1e-9);
}

// SMPTE time: 25 frames of 40 ticks, a millisecond a tick, whatever the tempo.
TEST(MidiSchedule, TimeCodeDivisionIgnoresTempo) {
  const Bytes file = midiFile(0, 0xE728,
                              {track({{0, tempo(1000000)}, {250, {0x90, 60, 1}}, {750, {0x80, 60, 0}},
                                      {0, endOfTrack()}})});
  const MidiSchedule schedule = readOk(file);
  expectSchedule(schedule, {{0.25, {0x90, 60, 1}}, {1.0, {0x80, 60, 0}}});
}

Bytes cut(Bytes bytes, std::size_t size) {
  bytes.resize(size);
  return bytes;
}

// A track chunk around body bytes given as they are, delta-times included.
Bytes rawTrack(const Bytes& body) {
  Bytes out{'M', 'T', 'r', 'k'};
  putBigEndian(out, static_cast<std::uint32_t>(body.size()), 4);
  out.insert(out.end(), body.begin(), body.end());
  return out;
}

Bytes typeZeroOf(const Bytes& body) { return midiFile(0, 480, {rawTrack(body)}); }

// A note, then the given bytes, then the end of the track: what the library
// mis-reads is found wherever it falls.
Bytes afterANote(const Bytes& bytes) {
  Bytes body{0, 0x90, 60, 100};
  body.insert(body.end(), bytes.begin(), bytes.end());
  body.insert(body.end(), {0, 0xFF, 0x2F, 0});
  return typeZeroOf(body);
}

TEST(MidiSchedule, RefusesFilesItCannotPlay) {
  const Bytes good = typeZero();
  Bytes longTrack = midiFile(0, 480, {track({{0, {0x90, 60, 100}}})});
  longTrack[21] = 0x7F;  // the track's length, far past the file's end
  Bytes fewerTracks = midiFile(1, 480, {track({{0, endOfTrack()}})});
  fewerTracks[11] = 3;
  struct Case {
    const char* what;
    Bytes bytes;
    bool write;
  };
  const Case cases[] = {
      {"missing", {}, false},
      {"empty", {}, true},
      {"text", {'n', 'o', 't', ' ', 'M', 'I', 'D', 'I', '\n'}, true},
      {"a WAV file", {'R', 'I', 'F', 'F', 36, 0, 0, 0, 'W', 'A', 'V', 'E', 'f', 'm', 't', ' '}, true},
      {"cut in the header", cut(good, 10), true},
      {"cut in the track header", cut(good, 20), true},
      {"cut in an event", cut(good, 33), true},
      {"cut before the end of track", cut(good, good.size() - 3), true},
      {"no track", midiFile(1, 480, {}), true},
      {"division 0", midiFile(0, 0, {track({{0, endOfTrack()}})}), true},
      {"type 2", midiFile(2, 480, {track({{0, {0x90, 60, 100}}, {0, endOfTrack()}})}), true},
      {"a track longer than the file", longTrack, true},
      {"fewer tracks than the header says", fewerTracks, true},
      {"a data byte with no status before it", midiFile(0, 480, {track({{0, {60, 100}}})}), true},
      // What the library would read wrongly, or throw std::out_of_range on.
      {"a tempo of no bytes", afterANote({0, 0xFF, 0x51, 0x00}), true},
      {"a tempo of one byte", afterANote({0, 0xFF, 0x51, 0x01, 0x07}), true},
      {"a tempo of two bytes", afterANote({0, 0xFF, 0x51, 0x02, 0x07, 0xA1}), true},
      {"a tempo of four bytes", afterANote({0, 0xFF, 0x51, 0x04, 0x07, 0xA1, 0x20, 0x00}), true},
      {"a tempo of no bytes in a tempo track",
       midiFile(1, 480, {rawTrack({0, 0xFF, 0x51, 0x00, 0, 0xFF, 0x2F, 0}), track({{0, endOfTrack()}})}), true},
      {"a five-byte delta-time", afterANote({0x8F, 0xFF, 0xFF, 0xFF, 0x7F, 0x80, 60, 0}), true},
      {"a five-byte meta length", afterANote({0, 0xFF, 0x01, 0x80, 0x80, 0x80, 0x80, 0x01, 'a'}), true},
      {"a meta length past its track", afterANote({0, 0xFF, 0x01, 0x40, 'a', 'b'}), true},
      {"a SysEx length past its track", afterANote({0, 0xF0, 0x7F, 0x01, 0xF7}), true},
      {"a meta length into the next track",
       midiFile(1, 480, {rawTrack({0, 0xFF, 0x01, 0x0C}), track({{0, {0x90, 60, 100}}, {0, endOfTrack()}})}),
       true},
      {"a note cut by its track's end", typeZeroOf({0, 0x90, 60}), true},
      {"a delta-time with no event", typeZeroOf({0, 0x90, 60, 100, 0x81}), true},
      {"a system message inside a track", afterANote({0, 0xF2, 0x01, 0x02}), true},
  };
  for (const Case& c : cases) {
    const std::string path = tempPath("bad.mid");
    std::remove(path.c_str());
    if (c.write) writeFile(path, c.bytes);
    MidiSchedule schedule;
    schedule.messages.push_back({1.0, {0x90, 1, 1}});
    std::string error;
    EXPECT_FALSE(readMidiSchedule(path, schedule, error)) << c.what;
    EXPECT_FALSE(error.empty()) << c.what;
    EXPECT_EQ(error.find('\n'), std::string::npos) << c.what << ": " << error;
    EXPECT_TRUE(schedule.messages.empty()) << c.what;
    std::remove(path.c_str());
  }
}

// What the walk before the library lets through: the longest delta-time a
// file may hold, odd meta events, and a tempo whose length is written in
// more bytes than it needs.
TEST(MidiSchedule, LongestLegalDeltaAndOddEventsStillPlay) {
  const MidiSchedule schedule = readOk(typeZeroOf({0x00, 0xFF, 0x51, 0x80, 0x03, 0x0F, 0x42, 0x40,  // 1 s a quarter
                                                   0x00, 0xFF, 0x7F, 0x00,                          // empty, own kind
                                                   0x00, 0x90, 60, 100,                             //
                                                   0x9A, 0x20, 0x90, 60, 0,  // 7 quarters later
                                                   0x00, 0xF7, 0x01, 0x7F,         // a SysEx's piece
                                                   0x00, 0xFF, 0x2F, 0x00}));
  expectSchedule(schedule, {{0.0, {0x90, 60, 100}}, {7.0, {0x90, 60, 0}}});
  EXPECT_NEAR(readOk(typeZeroOf({0xFF, 0xFF, 0xFF, 0x7F, 0x90, 60, 100, 0, 0xFF, 0x2F, 0})).length,
              0x0FFFFFFF * 0.5 / 480, 1e-3)
      << "four bytes are a delta-time's most, not too many";
}

TEST(MidiSchedule, RefusesWhatIsNotARegularFile) {
  const std::string fifo = tempPath("fifo.mid");
  std::remove(fifo.c_str());
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  MidiSchedule schedule;
  std::string error;
  EXPECT_FALSE(readMidiSchedule(fifo, schedule, error)) << "a FIFO would block the read for good";
  EXPECT_EQ(error, "it is not a regular file");
  std::remove(fifo.c_str());
}

// A clock that jumps forward by every sleep, and may raise the stop flag
// once it passes a given time.
struct CountingClock : Clock {
  double time = 0.0;
  double longestSleep = 0.0;
  double stopAt = INFINITY;
  std::atomic<bool> stop{false};
  double now() override { return time; }
  void sleepUntil(double moment) override {
    longestSleep = std::max(longestSleep, moment - time);
    if (moment > time) time = moment;
    if (time >= stopAt) stop = true;
  }
  Clock& clock() { return *this; }
};

struct Delivered {
  double at;
  std::vector<unsigned char> bytes;
};
struct Log {
  CountingClock* clock;
  std::vector<Delivered> delivered;
};
void record(double, std::vector<unsigned char>* message, void* userData) {
  Log* log = static_cast<Log*>(userData);
  log->delivered.push_back({log->clock->time, *message});
}

MidiSchedule threeNotes() {
  MidiSchedule s;
  s.messages = {{0.25, {0x90, 60, 100}}, {1.0, {0x80, 60, 0}}, {1.0, {0x90, 64, 90}}};
  s.length = 2.0;
  return s;
}

// What the player sends of its own at a pass's end, for channel 1: All
// Notes Off, then the pedal up.
const std::vector<std::vector<unsigned char>> kLooseEndsOfChannelOne = {{0xB0, 123, 0}, {0xB0, 64, 0}};

bool isLooseEnd(const Delivered& d) { return d.bytes.size() == 3 && (d.bytes[0] & 0xF0) == 0xB0; }

// The file's own messages among the deliveries.
std::vector<Delivered> fileMessages(const Log& log) {
  std::vector<Delivered> kept;
  for (const Delivered& d : log.delivered)
    if (!isLooseEnd(d)) kept.push_back(d);
  return kept;
}

// The times at which the loose ends were let go of, each checked whole.
std::vector<double> looseEndTimes(const Log& log) {
  std::vector<double> times;
  for (std::size_t i = 0; i < log.delivered.size(); ++i) {
    if (!isLooseEnd(log.delivered[i])) continue;
    EXPECT_LE(i + 2, log.delivered.size());
    if (i + 2 > log.delivered.size()) break;
    EXPECT_EQ(log.delivered[i].bytes, kLooseEndsOfChannelOne[0]);
    EXPECT_EQ(log.delivered[i + 1].bytes, kLooseEndsOfChannelOne[1]);
    EXPECT_EQ(log.delivered[i + 1].at, log.delivered[i].at);
    times.push_back(log.delivered[i].at);
    ++i;
  }
  return times;
}

TEST(MidiPlayer, DeliversEachMessageAtItsTime) {
  CountingClock fake;
  fake.time = 100.0;
  Log log{&fake, {}};
  playSchedule(threeNotes(), false, 0.0, fake.clock(), fake.stop, record, &log);
  const std::vector<Delivered> played = fileMessages(log);
  ASSERT_EQ(played.size(), 3u);
  const double expected[] = {100.25, 101.0, 101.0};
  for (int i = 0; i < 3; ++i) {
    EXPECT_NEAR(played[i].at, expected[i], 1e-9);
    EXPECT_EQ(played[i].bytes, threeNotes().messages[i].bytes);
  }
  EXPECT_EQ(looseEndTimes(log), std::vector<double>{102.0}) << "at the file's end, once";
  EXPECT_EQ(log.delivered.size(), 5u);
  // Short sleeps: a stop request is seen soon wherever it falls.
  EXPECT_LE(fake.longestSleep, MidiFilePlayer::kStopPoll);
}

TEST(MidiPlayer, LoopPlaysAgainEveryLength) {
  CountingClock fake;
  fake.stopAt = 5.5;
  Log log{&fake, {}};
  playSchedule(threeNotes(), true, 0.0, fake.clock(), fake.stop, record, &log);
  const std::vector<Delivered> played = fileMessages(log);
  ASSERT_EQ(played.size(), 9u);
  for (int pass = 0; pass < 3; ++pass)
    for (int i = 0; i < 3; ++i)
      EXPECT_NEAR(played[pass * 3 + i].at, 2.0 * pass + threeNotes().messages[i].seconds, 1e-9);
  // At the end of each pass, and when the player stops in the third.
  const std::vector<double> ends = looseEndTimes(log);
  ASSERT_EQ(ends.size(), 3u);
  EXPECT_NEAR(ends[0], 2.0, 1e-9);
  EXPECT_NEAR(ends[1], 4.0, 1e-9);
  EXPECT_NEAR(ends[2], 5.5, MidiFilePlayer::kStopPoll);
}

// The delay comes once, before the first pass.
TEST(MidiPlayer, DelayPutsOffOnlyTheFirstPass) {
  CountingClock fake;
  fake.stopAt = 7.1;
  Log log{&fake, {}};
  playSchedule(threeNotes(), true, 3.0, fake.clock(), fake.stop, record, &log);
  const std::vector<Delivered> played = fileMessages(log);
  ASSERT_EQ(played.size(), 6u);
  EXPECT_NEAR(played[0].at, 3.25, 1e-9);
  EXPECT_NEAR(played[3].at, 5.25, 1e-9);
  EXPECT_EQ(looseEndTimes(log).size(), 2u) << "nothing played since the second pass ended: nothing more to let go";
}

// A looped file of no length still waits between passes.
TEST(MidiPlayer, LoopOfNoLengthDoesNotSpin) {
  CountingClock fake;
  fake.stopAt = 1.2;
  Log log{&fake, {}};
  MidiSchedule chord;
  chord.messages = {{0.0, {0x90, 60, 1}}, {0.0, {0x90, 64, 1}}};
  playSchedule(chord, true, 0.0, fake.clock(), fake.stop, record, &log);
  const std::vector<Delivered> played = fileMessages(log);
  ASSERT_EQ(played.size(), 6u);
  EXPECT_NEAR(played[5].at, 1.0, 1e-9);
}

TEST(MidiPlayer, NothingToPlayReturnsAtOnceEvenLooped) {
  CountingClock fake;
  Log log{&fake, {}};
  playSchedule(MidiSchedule{}, true, 0.0, fake.clock(), fake.stop, record, &log);
  EXPECT_TRUE(log.delivered.empty());
  EXPECT_EQ(fake.time, 0.0);
}

TEST(MidiPlayer, StopSeenBeforeTheNextMessage) {
  CountingClock fake;
  fake.stopAt = 0.5;
  Log log{&fake, {}};
  playSchedule(threeNotes(), true, 0.0, fake.clock(), fake.stop, record, &log);
  ASSERT_EQ(fileMessages(log).size(), 1u);
  EXPECT_EQ(looseEndTimes(log).size(), 1u) << "the note the stop cut short is let go of";
  EXPECT_LE(fake.time, 0.5 + MidiFilePlayer::kStopPoll);
}

// A file that ends with notes held on two channels and the pedal down: at
// each pass's end, every channel it used gets All Notes Off and the pedal
// up, in the order of the channels.
TEST(MidiPlayer, EachPassEndsByReleasingEveryChannelTheFileUsed) {
  CountingClock fake;
  fake.stopAt = 3.9;
  Log log{&fake, {}};
  MidiSchedule held;
  held.messages = {{0.1, {0xB9, 64, 127}}, {0.2, {0x99, 38, 100}}, {0.5, {0x90, 60, 100}}};
  held.length = 1.5;
  playSchedule(held, true, 0.0, fake.clock(), fake.stop, record, &log);
  const std::vector<std::vector<unsigned char>> ends = {
      {0xB0, 123, 0}, {0xB0, 64, 0}, {0xB9, 123, 0}, {0xB9, 64, 0}};
  ASSERT_EQ(log.delivered.size(), 3 * (3 + ends.size()));
  for (int pass = 0; pass < 3; ++pass) {
    const std::size_t first = pass * (3 + ends.size()) + 3;
    for (std::size_t i = 0; i < ends.size(); ++i) {
      EXPECT_EQ(log.delivered[first + i].bytes, ends[i]) << "pass " << pass;
      if (pass < 2) {
        EXPECT_NEAR(log.delivered[first + i].at, 1.5 * (pass + 1), 1e-9);
      }
    }
  }
}

// Each delivery carries the seconds since the one before, the loose ends
// included.
TEST(MidiPlayer, StampsCountFromTheDeliveryBefore) {
  struct Stamps {
    std::vector<double> stamps;
  } stamps;
  const MidiSchedule played = threeNotes();
  SchedulePlayback playback(played, false, 10.0);
  auto keep = [](double stamp, std::vector<unsigned char>*, void* data) {
    static_cast<Stamps*>(data)->stamps.push_back(stamp);
  };
  for (double due = playback.nextDue(); due < INFINITY; due = playback.nextDue())
    playback.deliverNext(due, keep, &stamps);
  const std::vector<double> expected = {0.25, 0.75, 0.0, 1.0, 0.0};
  ASSERT_EQ(stamps.stamps.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_NEAR(stamps.stamps[i], expected[i], 1e-9) << i;
}

std::atomic<int> threadDeliveries{0};
void countDelivery(double, std::vector<unsigned char>*, void*) { ++threadDeliveries; }

// The thread on the real clock: the first message comes, the second is an
// hour away, and stop does not wait for it.
TEST(MidiPlayer, ThreadStopsInTheMiddleOfAWait) {
  MidiSchedule s;
  s.messages = {{0.0, {0x90, 60, 100}}, {3600.0, {0x80, 60, 0}}};
  s.length = 3600.0;
  MidiFilePlayer player(s, false);
  player.stop();  // before start: nothing to stop
  threadDeliveries = 0;
  player.start(countDelivery, nullptr);
  for (int i = 0; i < 1000 && threadDeliveries.load() == 0; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ASSERT_EQ(threadDeliveries.load(), 1);
  player.stop();
  player.stop();
  EXPECT_EQ(threadDeliveries.load(), 3) << "the first message, then the loose ends it left, once";
}

}  // namespace
