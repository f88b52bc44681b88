// The shutdown path: its steps, its status, and the signals that lead to it.
// Each case ends a process, so each runs as a death test.
#include "app/shutdown.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "core/callback_gate.h"

namespace {

class Shutdown : public ::testing::Test {
 protected:
  void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

void say(const char* word) {
  std::fprintf(stderr, "%s\n", word);
}

// Waits for the signal thread to end the process; bounded so a fault fails
// the test rather than holding it.
void waitToBeEnded() {
  for (int i = 0; i < 600; ++i) usleep(100000);
  say("not ended");
  _exit(99);
}

TEST_F(Shutdown, StepsRunNewestFirstThenTheProcessEndsWithTheStatus) {
  EXPECT_EXIT(
      {
        addShutdownStep([] { say("first"); });
        addShutdownStep([] { say("second"); });
        addShutdownStep([] { say("third"); });
        shutDown(7);
      },
      ::testing::ExitedWithCode(7), "^third\nsecond\nfirst\n$");
}

TEST_F(Shutdown, AStepThatThrowsDoesNotKeepTheOthersFromRunning) {
  EXPECT_EXIT(
      {
        addShutdownStep([] { say("recording finished"); });
        addShutdownStep([] { throw std::runtime_error("the stream would not stop"); });
        shutDown(1);
      },
      ::testing::ExitedWithCode(1), "^recording finished\n$");
}

TEST_F(Shutdown, CallersOnManyThreadsAtOnceRunTheStepsOnce) {
  EXPECT_EXIT(
      {
        addShutdownStep([] { say("step"); });
        std::vector<std::thread> callers;
        for (int i = 0; i < 8; ++i) callers.emplace_back([] { shutDown(3); });
        for (std::thread& t : callers) t.join();
      },
      ::testing::ExitedWithCode(3), "^step\n$");
}

TEST_F(Shutdown, AStepThatEndsTheProcessItselfEndsItAtOnce) {
  EXPECT_EXIT(
      {
        addShutdownStep([] { say("never"); });
        addShutdownStep([] { shutDown(5); });
        shutDown(1);
      },
      ::testing::ExitedWithCode(5), "^$");
}

// The steps stop the stream and the MIDI input, whose threads the sound
// server's library cancels: by then no callback may be at work, nor let in.
TEST_F(Shutdown, TheStepsRunOnceNoLibraryCallbackIsInsideNorLetIn) {
  EXPECT_EXIT(
      {
        std::atomic<bool> inside{false};
        std::atomic<bool> left{false};
        std::thread callback([&] {
          if (!libraryCallbacks.enter()) return;
          inside.store(true);
          // Time for a way out that did not wait to run its step first.
          usleep(200000);
          left.store(true);
          libraryCallbacks.leave();
        });
        while (!inside.load()) std::this_thread::yield();
        addShutdownStep([&] {
          say(left.load() ? "callback done" : "callback still inside");
          say(libraryCallbacks.enter() ? "callbacks let in" : "callbacks shut out");
          callback.join();
        });
        shutDown(1);
      },
      ::testing::ExitedWithCode(1), "^callback done\ncallbacks shut out\n$");
}

struct StopSignal {
  int signal;
  int status;
  const char* name;
};

// The name alone: gtest's own print of a struct is a dump of its bytes,
// its pointer among them, which would change the test's listed name from
// build to build.
void PrintTo(const StopSignal& s, std::ostream* os) { *os << s.name; }

class StopSignals : public Shutdown, public ::testing::WithParamInterface<StopSignal> {};

TEST_P(StopSignals, EndThroughTheStepsWithTheirStatus) {
  const StopSignal s = GetParam();
  EXPECT_EXIT(
      {
        watchStopSignals();
        addShutdownStep([] { say("stopped"); });
        // To the process, not to this thread, which blocks it.
        kill(getpid(), s.signal);
        waitToBeEnded();
      },
      ::testing::ExitedWithCode(s.status), "^stopped\n$");
}

TEST_P(StopSignals, ASecondSignalEndsAtOnceWhileAStepHangs) {
  const StopSignal s = GetParam();
  EXPECT_EXIT(
      {
        watchStopSignals();
        addShutdownStep([] { say("never"); });
        addShutdownStep([] {
          say("hanging");
          kill(getpid(), SIGINT);
          for (;;) pause();
        });
        kill(getpid(), s.signal);
        waitToBeEnded();
      },
      ::testing::ExitedWithCode(130), "^hanging\n$");
}

TEST_P(StopSignals, DuringAQuitAlreadyUnderWayEndAtOnce) {
  const StopSignal s = GetParam();
  EXPECT_EXIT(
      {
        watchStopSignals();
        addShutdownStep([] { say("never"); });
        addShutdownStep([s] {
          say("quitting");
          kill(getpid(), s.signal);
          for (;;) pause();
        });
        shutDown(1);
      },
      ::testing::ExitedWithCode(s.status), "^quitting\n$");
}

// A script's background job starts with SIGINT ignored: it stays so, and
// SIGTERM still ends the piece.
TEST_F(Shutdown, ASignalIgnoredAtStartStaysIgnored) {
  EXPECT_EXIT(
      {
        signal(SIGINT, SIG_IGN);
        watchStopSignals();
        addShutdownStep([] { say("stopped"); });
        kill(getpid(), SIGINT);
        // Time for a SIGINT that was taken to end the process first; with
        // it ignored, nothing waits for it.
        usleep(300000);
        say("still here");
        kill(getpid(), SIGTERM);
        waitToBeEnded();
      },
      ::testing::ExitedWithCode(143), "^still here\nstopped\n$");
}

INSTANTIATE_TEST_SUITE_P(IntAndTerm, StopSignals,
                         ::testing::Values(StopSignal{SIGINT, 130, "SIGINT"},
                                           StopSignal{SIGTERM, 143, "SIGTERM"}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
