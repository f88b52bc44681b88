// The watcher's decisions, with the sources, the input and the stream
// played by a stand-in that records what it was asked to do, and time
// given by the test.

#include "midi/source_watcher.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

struct FakeRig {
  std::vector<BackEndSources> listing;
  bool alive = true;
  bool serverAnswers = false;
  bool refuseOpen = false;
  bool sensed = false;       // a 0xFE came from the open source
  double lastMessage = 0.0;  // when its last message came
  long witnessCount = -1;    // the witness's count; -1: it does not listen
  std::uint64_t delivered = 0;
  std::vector<std::string> calls;  // in order: "close", "release", "open NAME", ...

  void show(std::vector<std::string> names) { listing = {{"jack", std::move(names)}}; }

  WatchedRig rig(bool watchSound = true, bool watchHearing = false) {
    WatchedRig r;
    r.listSources = [this]() { return listing; };
    r.openSource = [this](const std::string& backEnd, const std::string& name) {
      calls.push_back("open " + backEnd + " " + name);
      return !refuseOpen;
    };
    r.closeSource = [this]() {
      calls.push_back("close");
      sensed = false;
    };
    r.releaseNotes = [this]() { calls.push_back("release"); };
    r.sensing = [this]() { return sensed; };
    r.lastMessage = [this]() { return lastMessage; };
    if (watchHearing) {
      r.witnessListen = [this](const std::string& backEnd, const std::string& name) {
        calls.push_back("listen " + backEnd + " " + name);
        witnessCount = 0;
      };
      r.witnessHeard = [this]() {
        return witnessCount < 0 ? std::nullopt : std::optional<std::uint64_t>(witnessCount);
      };
      r.delivered = [this]() { return delivered; };
    }
    if (watchSound) {
      r.soundAlive = [this]() { return alive; };
      r.reopenSound = [this]() {
        calls.push_back("reopen");
        if (serverAnswers) alive = true;
        return serverAnswers;
      };
      r.forgetListing = [this]() { calls.push_back("forget"); };
    }
    return r;
  }
  std::vector<std::string> taken() { return std::move(calls); }
};

std::vector<std::string> linesOf(std::ostringstream& out) {
  std::vector<std::string> lines;
  std::istringstream in(out.str());
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  out.str("");
  return lines;
}

using Calls = std::vector<std::string>;

TEST(SourceWatcher, ALostSourceIsClosedBeforeItsNotesAreReleasedAndOpenedAgainWhenBack) {
  FakeRig fake;
  std::ostringstream log;
  SourceWatcher watcher(fake.rig(), "", log);
  fake.show({"keys:out"});
  watcher.watchFrom("jack", "keys:out");

  watcher.check(0.0);
  EXPECT_EQ(fake.taken(), Calls{});
  EXPECT_TRUE(linesOf(log).empty());

  fake.show({});
  watcher.check(1.0);
  EXPECT_EQ(fake.taken(), (Calls{"close", "release"}));
  EXPECT_EQ(linesOf(log), std::vector<std::string>{"arborvance: the MIDI source keys:out went away: "
                                                   "every note released; waiting for it to come back"});
  EXPECT_FALSE(watcher.connected());

  watcher.check(2.0);
  EXPECT_EQ(fake.taken(), Calls{}) << "nothing to release twice, nothing to open";

  fake.show({"keys:out"});
  watcher.check(3.0);
  EXPECT_EQ(fake.taken(), Calls{"open jack keys:out"});
  EXPECT_EQ(linesOf(log), std::vector<std::string>{"arborvance: listening to the MIDI source keys:out again"});
  EXPECT_TRUE(watcher.connected());
}

// Which source a lost or missing one is replaced by.
TEST(SourceWatcher, TheSourceOpenedInsteadFollowsTheNameThenTheRule) {
  const struct {
    const char* what;
    const char* wanted;
    const char* lost;  // empty: none was open at start
    std::vector<std::string> listed;
    const char* opened;  // empty: none
  } cases[] = {
      {"the same name first", "", "keys:out", {"alpha:out", "keys:out"}, "keys:out"},
      {"else the first real source", "", "keys:out", {"Midi Through:Port-0", "pads:out"}, "pads:out"},
      {"a lone Midi Through port stands in", "", "keys:out", {"Midi Through:Port-0"}, "Midi Through:Port-0"},
      {"with a text, no Midi Through port", "KEY", "keys:out", {"Midi Through:Port-0"}, ""},
      {"with a text, the same name first", "out", "keys:out", {"alpha:out", "keys:out"}, "keys:out"},
      {"with a text, any match", "KEY", "keys:out", {"alpha:out", "Keystation:in"}, "Keystation:in"},
      {"with a text, nothing else", "KEY", "keys:out", {"alpha:out"}, ""},
      {"waiting, the first real source", "", "", {"Midi Through:Port-0", "beta:out"}, "beta:out"},
      {"waiting, the first match", "bet", "", {"alpha:out", "beta:out"}, "beta:out"},
      {"waiting, no match", "bet", "", {"alpha:out"}, ""},
  };
  for (const auto& c : cases) {
    FakeRig fake;
    std::ostringstream log;
    SourceWatcher watcher(fake.rig(), c.wanted, log);
    if (*c.lost != '\0') {
      fake.show({c.lost});
      watcher.watchFrom("jack", c.lost);
      fake.show({});
      watcher.check(0.0);
    }
    fake.taken();
    fake.show(c.listed);
    watcher.check(1.0);
    const Calls expected = *c.opened == '\0' ? Calls{} : Calls{std::string("open jack ") + c.opened};
    EXPECT_EQ(fake.taken(), expected) << c.what;
    EXPECT_EQ(watcher.connected(), *c.opened != '\0') << c.what;
  }
}

// A Midi Through port opened for want of a source gives way, notes
// released first, once the source it stands in for or a real one is listed.
TEST(SourceWatcher, AMidiThroughPortStandsInOnlyUntilABetterSourceIsListed) {
  const std::string through = "Midi Through:Port-0";
  const struct {
    const char* what;
    const char* lost;  // empty: start-up opened the Midi Through port
    std::vector<std::string> listedLater;
    Calls expected;
  } cases[] = {
      {"the lost source comes back", "keys:out", {through, "pads:out", "keys:out"},
       {"close", "release", "open jack keys:out"}},
      {"another real source comes", "keys:out", {through, "pads:out"}, {"close", "release", "open jack pads:out"}},
      {"a real source after a start on the port", "", {through, "pads:out"},
       {"close", "release", "open jack pads:out"}},
      {"nothing better", "keys:out", {through, "Midi Through:Port-1"}, {}},
  };
  for (const auto& c : cases) {
    FakeRig fake;
    std::ostringstream log;
    SourceWatcher watcher(fake.rig(), "", log);
    if (*c.lost != '\0') {
      fake.show({c.lost});
      watcher.watchFrom("jack", c.lost);
      fake.show({through});
      watcher.check(0.0);
    } else {
      fake.show({through});
      watcher.watchFrom("jack", through);
    }
    fake.taken();
    watcher.check(1.0);
    EXPECT_EQ(fake.taken(), Calls{}) << c.what << ": the port is kept while nothing better is listed";
    fake.show(c.listedLater);
    watcher.check(2.0);
    EXPECT_EQ(fake.taken(), c.expected) << c.what;
    EXPECT_TRUE(watcher.connected()) << c.what;
  }
}

TEST(SourceWatcher, ARefusedOpenIsTriedAgainAtTheNextLook) {
  FakeRig fake;
  std::ostringstream log;
  SourceWatcher watcher(fake.rig(), "", log);
  fake.show({"keys:out"});
  fake.refuseOpen = true;
  watcher.check(0.0);
  EXPECT_FALSE(watcher.connected());
  EXPECT_TRUE(linesOf(log).empty());
  fake.refuseOpen = false;
  watcher.check(1.0);
  EXPECT_EQ(fake.taken(), (Calls{"open jack keys:out", "open jack keys:out"}));
  EXPECT_EQ(linesOf(log), std::vector<std::string>{"arborvance: listening to the MIDI source keys:out"});
}

TEST(SourceWatcher, AGoneServerReleasesOnceWaitsWithALineAMinuteAndBringsBothBack) {
  FakeRig fake;
  std::ostringstream log;
  SourceWatcher watcher(fake.rig(), "", log);
  fake.show({"keys:out"});
  watcher.watchFrom("jack", "keys:out");

  fake.alive = false;
  fake.show({});
  watcher.check(10.0);
  EXPECT_EQ(fake.taken(), (Calls{"close", "forget", "release", "reopen"}));
  EXPECT_EQ(linesOf(log), std::vector<std::string>{"arborvance: the sound server went away: every note "
                                                   "released; waiting for it to come back"});

  std::vector<std::string> waiting;
  for (double t = 11.0; t <= 135.0; t += 1.0) {
    watcher.check(t);
    for (const std::string& line : linesOf(log)) waiting.push_back(line);
  }
  EXPECT_EQ(waiting, std::vector<std::string>(2, "arborvance: still waiting for the sound server"))
      << "a line at 70 s and at 130 s";
  Calls calls = fake.taken();
  EXPECT_EQ(calls, Calls(calls.size(), "reopen")) << "nothing but reopening while it waits";

  fake.serverAnswers = true;
  fake.show({"keys:out"});
  watcher.check(136.0);
  EXPECT_EQ(fake.taken(), (Calls{"reopen", "open jack keys:out"}));
  EXPECT_EQ(linesOf(log),
            (std::vector<std::string>{"arborvance: the sound server is back: the stream runs again",
                                      "arborvance: listening to the MIDI source keys:out again"}));
}

// Back on a server with no source yet (the demo performer comes back a
// moment later): one line, once; the first source listed is opened.
TEST(SourceWatcher, AServerBackWithNoSourceYetSaysSoOnce) {
  FakeRig fake;
  std::ostringstream log;
  SourceWatcher watcher(fake.rig(), "", log);
  fake.show({"demo:out"});
  watcher.watchFrom("jack", "demo:out");
  fake.alive = false;
  fake.show({});
  watcher.check(1.0);
  linesOf(log);
  fake.serverAnswers = true;
  watcher.check(2.0);
  EXPECT_EQ(linesOf(log),
            (std::vector<std::string>{"arborvance: the sound server is back: the stream runs again",
                                      "arborvance: no MIDI source on the sound server yet: waiting for one"}));
  for (double t = 3.0; t <= 10.0; t += 1.0) watcher.check(t);
  EXPECT_TRUE(linesOf(log).empty()) << "said once";
  fake.show({"demo:out"});
  watcher.check(11.0);
  EXPECT_EQ(linesOf(log), std::vector<std::string>{"arborvance: listening to the MIDI source demo:out again"});
}

TEST(SourceWatcher, WithoutASoundWatchOnlyTheSourceIsWatched) {
  FakeRig fake;
  std::ostringstream log;
  SourceWatcher watcher(fake.rig(false), "", log);
  fake.alive = false;
  fake.show({"keys:out"});
  watcher.watchFrom("jack", "keys:out");
  watcher.check(0.0);
  EXPECT_EQ(fake.taken(), Calls{});
}

// Notes from a file: the server is watched, no source is opened or closed.
TEST(SourceWatcher, WithoutASourceWatchOnlyTheSoundServerIsWatched) {
  FakeRig fake;
  std::ostringstream log;
  WatchedRig rig = fake.rig();
  rig.listSources = nullptr;
  rig.openSource = nullptr;
  rig.closeSource = nullptr;
  rig.forgetListing = nullptr;
  SourceWatcher watcher(rig, "", log);
  fake.show({"keys:out"});
  watcher.check(0.0);
  EXPECT_EQ(fake.taken(), Calls{});
  fake.alive = false;
  watcher.check(1.0);
  fake.serverAnswers = true;
  watcher.check(2.0);
  EXPECT_EQ(fake.taken(), (Calls{"release", "reopen", "reopen"}));
  EXPECT_EQ(linesOf(log).size(), 2u);
}

// A source that sent Active Sensing and then nothing for 300 ms: closed,
// its notes released, one line, and opened again; watched again only once
// it sends a 0xFE again. Before any 0xFE, silence is no fault.
TEST(SourceWatcher, ASourceSilentAfterActiveSensingIsReleasedAndOpenedAgain) {
  FakeRig fake;
  std::ostringstream log;
  SourceWatcher watcher(fake.rig(), "", log);
  fake.show({"keys:out"});
  watcher.watchFrom("jack", "keys:out");

  fake.lastMessage = 10.0;
  watcher.checkSensing(60.0);
  EXPECT_EQ(fake.taken(), Calls{}) << "no active sensing yet";

  fake.sensed = true;
  for (double t : {10.0, 10.1, 10.2, 10.29}) watcher.checkSensing(t);
  EXPECT_EQ(fake.taken(), Calls{});
  watcher.checkSensing(10.3);
  EXPECT_EQ(fake.taken(), (Calls{"close", "release", "open jack keys:out"}));
  EXPECT_EQ(linesOf(log), std::vector<std::string>{"arborvance: the MIDI source keys:out went silent (no "
                                                   "active sensing for 300 ms): every note released"});
  EXPECT_TRUE(watcher.connected());
  watcher.checkSensing(10.4);
  watcher.check(11.0);
  EXPECT_EQ(fake.taken(), Calls{}) << "released once; the source is still listed";

  fake.sensed = true;
  fake.lastMessage = 20.0;
  watcher.checkSensing(20.25);
  EXPECT_EQ(fake.taken(), Calls{}) << "its bytes come again";
}

// The source went from the listing as well: the reopen fails, and it is
// waited for as a lost source is, with no second release.
TEST(SourceWatcher, ASilentSourceThatCannotBeOpenedAgainIsWaitedFor) {
  FakeRig fake;
  std::ostringstream log;
  SourceWatcher watcher(fake.rig(), "", log);
  fake.show({"keys:out"});
  watcher.watchFrom("jack", "keys:out");
  fake.sensed = true;
  fake.refuseOpen = true;
  watcher.checkSensing(5.0);
  EXPECT_EQ(fake.taken(), (Calls{"close", "release", "open jack keys:out"}));
  EXPECT_FALSE(watcher.connected());
  EXPECT_EQ(linesOf(log).size(), 1u);
  watcher.checkSensing(6.0);
  EXPECT_EQ(fake.taken(), Calls{}) << "nothing open, nothing watched";
  fake.refuseOpen = false;
  watcher.check(7.0);
  EXPECT_EQ(fake.taken(), Calls{"open jack keys:out"});
  EXPECT_EQ(linesOf(log), std::vector<std::string>{"arborvance: listening to the MIDI source keys:out again"});
}

// A source the witness hears and the input does not: one line, the notes
// released after the input is closed, the same source opened again and
// followed by the witness anew, then watched again.
TEST(SourceWatcher, AnInputDeafToWhatTheWitnessHearsIsReleasedAndOpenedAgain) {
  const double kDeafAfter = HearingWatch::kDeafAfter + 1e-9;  // sums of decimals
  FakeRig fake;
  std::ostringstream log;
  SourceWatcher watcher(fake.rig(true, true), "", log);
  fake.show({});
  watcher.check(0.0);
  fake.show({"keys:out"});
  fake.delivered = 4;  // before the witness listened: not set against it
  watcher.check(1.0);
  EXPECT_EQ(fake.taken(), (Calls{"open jack keys:out", "listen jack keys:out"}));
  linesOf(log);

  fake.witnessCount = 2;
  fake.delivered = 6;
  watcher.checkHearing(1.1);
  watcher.checkHearing(5.0);
  EXPECT_EQ(fake.taken(), Calls{}) << "heard and delivered alike";

  fake.witnessCount = 3;
  watcher.checkHearing(5.1);
  watcher.checkHearing(5.1 + kDeafAfter - 0.01);
  EXPECT_EQ(fake.taken(), Calls{});
  watcher.checkHearing(5.1 + kDeafAfter);
  EXPECT_EQ(fake.taken(), (Calls{"close", "release", "open jack keys:out", "listen jack keys:out"}));
  EXPECT_EQ(linesOf(log), std::vector<std::string>{"arborvance: the MIDI input hears nothing from keys:out "
                                                   "while it sends: every note released; the input opened "
                                                   "again"});
  EXPECT_TRUE(watcher.connected());

  // Watched again from the reopen on.
  watcher.checkHearing(10.0);
  EXPECT_EQ(fake.taken(), Calls{}) << "nothing heard since";
  fake.witnessCount = 1;
  watcher.checkHearing(10.1);
  watcher.checkHearing(10.1 + kDeafAfter);
  EXPECT_EQ(fake.taken(), (Calls{"close", "release", "open jack keys:out", "listen jack keys:out"}));
  EXPECT_EQ(linesOf(log).size(), 1u);

  // A source gone as the input is opened again is waited for.
  fake.witnessCount = 1;
  fake.refuseOpen = true;
  watcher.checkHearing(20.0);
  watcher.checkHearing(20.0 + kDeafAfter);
  EXPECT_EQ(fake.taken(), (Calls{"close", "release", "open jack keys:out"}));
  EXPECT_EQ(linesOf(log), std::vector<std::string>{"arborvance: the MIDI input hears nothing from keys:out "
                                                   "while it sends: every note released; waiting for the "
                                                   "source to come back"});
  EXPECT_FALSE(watcher.connected());
  fake.refuseOpen = false;
  watcher.check(21.0);
  EXPECT_EQ(fake.taken(), (Calls{"open jack keys:out", "listen jack keys:out"}));
}

// A stream whose callbacks stop while the server answers: one line once
// kStallAfter has passed, one when they come again; a server that went away
// is its own line, and its stream is counted afresh once back.
TEST(SourceWatcher, AStreamTheServerStoppedRunningIsSaidOnceAndAgainWhenItRuns) {
  FakeRig fake;
  std::ostringstream log;
  WatchedRig rig = fake.rig();
  std::uint64_t cycles = 0;
  rig.soundCycles = [&cycles]() { return cycles; };
  SourceWatcher watcher(rig, "", log);
  const std::string stopped = "arborvance: the sound server has stopped running the piece's stream: waiting for it";
  for (double t = 0.0; t < 5.0; t += 0.1) {
    cycles += 8;
    watcher.checkStream(t);
  }
  EXPECT_TRUE(linesOf(log).empty()) << "callbacks all along";
  watcher.checkStream(5.0);  // the last moves at 5.0
  cycles += 8;
  watcher.checkStream(5.1);
  for (double t = 5.2; t < 5.1 + SourceWatcher::kStallAfter - 0.01; t += 0.1) watcher.checkStream(t);
  EXPECT_TRUE(linesOf(log).empty());
  watcher.checkStream(5.1 + SourceWatcher::kStallAfter + 1e-9);
  EXPECT_EQ(linesOf(log), std::vector<std::string>{stopped});
  for (double t = 7.0; t < 30.0; t += 0.1) watcher.checkStream(t);
  EXPECT_TRUE(linesOf(log).empty()) << "said once";
  cycles += 1;
  watcher.checkStream(30.0);
  EXPECT_EQ(linesOf(log), std::vector<std::string>{"arborvance: the sound server runs the piece's stream again"});
  EXPECT_EQ(fake.taken(), Calls{}) << "the source and the stream are left as they are";

  fake.alive = false;  // the server went: no stall line while it is away
  watcher.check(31.0);
  linesOf(log);
  for (double t = 31.1; t < 40.0; t += 0.1) watcher.checkStream(t);
  EXPECT_TRUE(linesOf(log).empty());
  fake.serverAnswers = true;
  watcher.check(40.0);
  linesOf(log);
  watcher.checkStream(40.1);  // counted afresh from here, whatever the count
  cycles += 8;
  watcher.checkStream(40.2);
  watcher.checkStream(41.0);
  EXPECT_TRUE(linesOf(log).empty());
}

// A witness that never listens, or stops, never makes the input reopen.
TEST(SourceWatcher, WithoutAWitnessThatListensTheInputIsNeverReopened) {
  FakeRig fake;
  std::ostringstream log;
  SourceWatcher watcher(fake.rig(true, true), "", log);
  fake.show({"keys:out"});
  watcher.check(0.0);
  fake.taken();
  fake.witnessCount = -1;
  for (double t = 0.0; t < 10.0; t += 0.1) watcher.checkHearing(t);
  fake.witnessCount = 5;
  watcher.checkHearing(10.0);
  fake.witnessCount = -1;  // it died
  for (double t = 10.1; t < 20.0; t += 0.1) watcher.checkHearing(t);
  EXPECT_EQ(fake.taken(), Calls{});
}

// The thread follows the source start-up opened once it runs: the witness
// starts after every client of start-up is open.
TEST(SourceWatcher, TheThreadFollowsTheSourceStartUpOpened) {
  FakeRig fake;
  std::ostringstream log;
  fake.show({"keys:out"});
  WatchedRig rig = fake.rig(false, true);
  std::atomic<int> listens{0};
  rig.witnessListen = [&listens](const std::string&, const std::string&) { ++listens; };
  SourceWatcher watcher(rig, "", log);
  watcher.watchFrom("jack", "keys:out");
  EXPECT_EQ(listens, 0);
  WallClock clock;
  watcher.start(clock);
  for (int i = 0; i < 500 && listens == 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  watcher.stop();
  EXPECT_EQ(listens, 1);
}

// Time set by the test from its own thread; a sleep waits a little real
// time and leaves it where it is.
struct SteppedClock : Clock {
  std::atomic<double> time{0.0};
  double now() override { return time.load(); }
  void sleepUntil(double) override { std::this_thread::sleep_for(std::chrono::milliseconds(5)); }
};

// The thread looks once a period of the clock it is given, and stop ends it.
TEST(SourceWatcher, TheThreadLooksOncePerPeriodOfItsClockAndStops) {
  std::atomic<int> looks{0};
  SteppedClock now;
  WatchedRig rig;
  rig.listSources = [&looks]() {
    ++looks;
    return std::vector<BackEndSources>{};
  };
  rig.openSource = [](const std::string&, const std::string&) { return false; };
  rig.closeSource = []() {};
  rig.releaseNotes = []() {};
  std::ostringstream log;
  SourceWatcher watcher(rig, "", log);
  watcher.start(now);
  // Time stands still: at most the first look.
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  const int still = looks;
  EXPECT_LE(still, 1);
  for (int second = 1; second <= 3; ++second) {
    now.time = second * SourceWatcher::kPeriod;
    for (int i = 0; i < 500 && looks < still + second; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  watcher.stop();
  EXPECT_EQ(looks, still + 3);
  watcher.stop();
}

// Active sensing is looked at every tenth of a second of the clock, between
// the looks at the listing.
TEST(SourceWatcher, TheThreadLooksAtActiveSensingEveryTenthOfASecond) {
  std::atomic<int> looks{0};
  SteppedClock now;
  WatchedRig rig;
  rig.sensing = []() { return true; };
  rig.lastMessage = [&looks, &now]() {
    ++looks;
    return now.time.load();
  };
  rig.releaseNotes = []() {};
  std::ostringstream log;
  SourceWatcher watcher(rig, "", log);
  watcher.watchFrom("jack", "keys:out");
  watcher.start(now);
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  const int still = looks;
  EXPECT_LE(still, 1);
  // Each step a little more than a period, so each is due.
  for (int step = 1; step <= 5; ++step) {
    now.time = now.time + SourceWatcher::kSensingPeriod * 1.01;
    for (int i = 0; i < 500 && looks < still + step; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  watcher.stop();
  EXPECT_EQ(looks, still + 5);
  EXPECT_TRUE(linesOf(log).empty());
}

}  // namespace
