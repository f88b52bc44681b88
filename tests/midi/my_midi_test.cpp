// MyMidi against real MIDI sources: run beside a JACK server (with_jack.sh),
// where each source is a virtual JACK MIDI port made by the test.

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <rtmidi/RtMidi.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/exit_on_failure.h"
#include "midi/my_midi.h"

namespace {

using Message = std::vector<unsigned char>;

// What the input thread delivered, for the test thread to wait on.
struct Received {
  std::mutex lock;
  std::vector<Message> messages;
  // Every user data pointer the callback was handed, each once.
  std::vector<void*> userData;
};
Received received;

void recordMessage(double, std::vector<unsigned char>* message, void* userData) {
  std::lock_guard<std::mutex> hold(received.lock);
  received.messages.push_back(*message);
  if (std::find(received.userData.begin(), received.userData.end(), userData) == received.userData.end())
    received.userData.push_back(userData);
}

std::vector<Message> receivedSoFar() {
  std::lock_guard<std::mutex> hold(received.lock);
  return received.messages;
}

bool hasReceived(const Message& wanted) {
  for (const Message& m : receivedSoFar())
    if (m == wanted) return true;
  return false;
}

// Bounded wait for a message: the delivery crosses two JACK clients.
bool awaitMessage(const Message& wanted) {
  for (int i = 0; i < 500; ++i) {
    if (hasReceived(wanted)) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

// Messages sent before the new connection takes part in the server's cycle
// are lost: send a marker until one comes through, then start afresh.
bool awaitListening(RtMidiOut& out) {
  Message marker = {0xB0, 0x7B, 0x00};  // all notes off, harmless here
  for (int i = 0; i < 100; ++i) {
    out.sendMessage(&marker);
    for (int j = 0; j < 5; ++j) {
      if (hasReceived(marker)) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        std::lock_guard<std::mutex> hold(received.lock);
        received.messages.clear();
        return true;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }
  return false;
}

struct Source {
  std::string client;
  std::string port;
  std::string name() const { return client + ":" + port; }
};

class MyMidiTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::lock_guard<std::mutex> hold(received.lock);
    received.messages.clear();
    received.userData.clear();
  }

  RtMidiOut& addSource(const Source& source) {
    outs.emplace_back(new RtMidiOut(RtMidi::UNIX_JACK, source.client));
    outs.back()->openVirtualPort(source.port);
    return *outs.back();
  }

  // Starts the input, its callback handed &marker, and returns what it
  // wrote on standard error.
  std::string startInput(MyMidi& midi) {
    ::testing::internal::CaptureStderr();
    midi.start(recordMessage, &marker);
    return ::testing::internal::GetCapturedStderr();
  }

  std::vector<std::unique_ptr<RtMidiOut>> outs;
  int marker = 0;
};

std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

struct PortCase {
  std::vector<Source> sources;
  unsigned int opened;  // index into sources
};

void PrintTo(const PortCase& c, std::ostream* os) {
  for (const Source& s : c.sources) *os << s.name() << ", ";
  *os << "opens " << c.opened;
}

class MyMidiPortChoice : public MyMidiTest, public ::testing::WithParamInterface<PortCase> {};

// Every source is listed on its own line, in order; notes from the opened
// source arrive, notes from the others do not.
TEST_P(MyMidiPortChoice, ListsAllAndListensToTheChosenSourceAlone) {
  const PortCase& c = GetParam();
  for (const Source& s : c.sources) addSource(s);
  MyMidi midi;
  std::string output = startInput(midi);
  std::vector<std::string> lines = linesOf(output);

  std::vector<std::string> names;
  for (const Source& s : c.sources) names.push_back(s.name());
  auto first = std::search(lines.begin(), lines.end(), names.begin(), names.end());
  EXPECT_NE(first, lines.end()) << "the names are not listed one per line, in order:\n" << output;
  ASSERT_TRUE(awaitListening(*outs[c.opened])) << "nothing arrives from " << names[c.opened];

  // Notes from the other sources go first, so they would arrive before the
  // opened source's own if the input listened to them.
  for (unsigned int i = 0; i < outs.size(); ++i) {
    Message note = {0x90, static_cast<unsigned char>(60 + i), 100};
    if (i != c.opened) outs[i]->sendMessage(&note);
  }
  Message mine = {0x90, static_cast<unsigned char>(60 + c.opened), 100};
  Message last = {0x80, static_cast<unsigned char>(60 + c.opened), 0};
  outs[c.opened]->sendMessage(&mine);
  outs[c.opened]->sendMessage(&last);
  ASSERT_TRUE(awaitMessage(last)) << "nothing arrived from " << names[c.opened];
  EXPECT_THAT(receivedSoFar(), ::testing::ElementsAre(mine, last));
  std::lock_guard<std::mutex> hold(received.lock);
  EXPECT_EQ(received.userData, std::vector<void*>{&marker}) << "the callback is handed the user data it was given";
}

const Source kThrough0{"Midi Through", "Midi Through Port-0"};
// One JACK client has one port here, so the second needs its own client name.
const Source kThrough1{"Midi Through B", "Midi Through Port-1"};

INSTANTIATE_TEST_SUITE_P(
    Sources, MyMidiPortChoice,
    ::testing::Values(PortCase{{{"first", "out"}, {"second", "out"}, {"third", "out"}}, 0},
                      PortCase{{kThrough0, {"keys", "out"}}, 1},
                      PortCase{{kThrough0, kThrough1, {"keys", "out"}, {"pads", "out"}}, 2},
                      PortCase{{kThrough0}, 0}));

// A part of a name, in any case, picks the source; the others stay unheard.
TEST_F(MyMidiTest, OpensTheFirstSourceWhoseNameHoldsTheText) {
  addSource({"alpha", "out"});
  RtMidiOut& beta = addSource({"beta", "out"});
  MyMidi midi;
  ::testing::internal::CaptureStderr();
  EXPECT_TRUE(midi.start(recordMessage, nullptr, "BET"));
  ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(midi.sourceName(), "beta:out");
  EXPECT_EQ(midi.backEndName(), "jack");
  ASSERT_TRUE(awaitListening(beta));
  Message alphaNote = {0x90, 60, 100};
  Message betaNote = {0x90, 61, 100};
  outs[0]->sendMessage(&alphaNote);
  beta.sendMessage(&betaNote);
  ASSERT_TRUE(awaitMessage(betaNote));
  EXPECT_THAT(receivedSoFar(), ::testing::ElementsAre(betaNote));
}

// Once close returns nothing more arrives; open takes the exact name only,
// and keeps the callback's user data.
TEST_F(MyMidiTest, CloseStopsTheMessagesAndOpenTakesAnExactName) {
  RtMidiOut& keys = addSource({"keys", "out"});
  MyMidi midi;
  startInput(midi);
  ASSERT_TRUE(awaitListening(keys));
  midi.close();
  EXPECT_FALSE(midi.isOpen());
  Message lost = {0x90, 62, 100};
  keys.sendMessage(&lost);
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_TRUE(receivedSoFar().empty());

  EXPECT_FALSE(midi.open("jack", "keys:ou"));
  EXPECT_FALSE(midi.open("no such back end", "keys:out"));
  EXPECT_FALSE(midi.isOpen());
  ASSERT_TRUE(midi.open("jack", "keys:out"));
  EXPECT_EQ(midi.sourceName(), "keys:out");
  ASSERT_TRUE(awaitListening(keys));
  // The port opened again hands its callback what start was given.
  std::lock_guard<std::mutex> hold(received.lock);
  EXPECT_EQ(received.userData, std::vector<void*>{&marker});
}

TEST_F(MyMidiTest, WaitingWithoutASourceOpensNothing) {
  MyMidi midi;
  ::testing::internal::CaptureStderr();
  EXPECT_FALSE(midi.start(recordMessage, nullptr, "", true));
  EXPECT_FALSE(midi.start(recordMessage, nullptr, "keys", true));
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_FALSE(midi.isOpen());
  EXPECT_THAT(err, ::testing::HasSubstr("arborvance: no MIDI source yet: waiting for one\n"));
  EXPECT_THAT(err, ::testing::HasSubstr("arborvance: no MIDI source matches \"keys\"; the sources are: none\n"));
}

TEST_F(MyMidiTest, PassesSystemExclusiveClockAndActiveSensing) {
  RtMidiOut& out = addSource({"keys", "out"});
  MyMidi midi;
  startInput(midi);
  ASSERT_TRUE(awaitListening(out));
  std::vector<Message> sent = {{0xF0, 0x7E, 0x7F, 0x06, 0x01, 0xF7}, {0xF8}, {0xFE}, {0x90, 69, 64}};
  for (Message& m : sent) out.sendMessage(&m);
  ASSERT_TRUE(awaitMessage(sent.back()));
  EXPECT_EQ(receivedSoFar(), sent);
}

using MyMidiDeathTest = MyMidiTest;

// The library's words (their wording is the installed library's), then one
// line of the piece's naming the ways on.
TEST_F(MyMidiDeathTest, NoSourceEndsWithTheLibraryMessageThenTheWaysOn) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        MyMidi midi;
        startLikeThePiece([&] { midi.start(recordMessage, nullptr); });
      },
      ::testing::ExitedWithCode(1),
      ::testing::ContainsRegex("MidiInJack::.*\n+arborvance: no MIDI source: start arborvance-demo to play the "
                               "built-in phrase, or start the piece with --wait-for-midi to wait for a "
                               "keyboard\n$"));
}

TEST_F(MyMidiDeathTest, NoMatchEndsWithOneLineNamingTheSources) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        addSource({"alpha", "out"});
        MyMidi midi;
        startLikeThePiece([&] { midi.start(recordMessage, nullptr, "zzz"); });
      },
      ::testing::ExitedWithCode(1),
      ::testing::EndsWith("arborvance: no MIDI source matches \"zzz\"; the sources are: alpha:out\n"));
}

TEST_F(MyMidiTest, DestroyingANeverStartedInputIsHarmless) {
  MyMidi midi;
}

}  // namespace
