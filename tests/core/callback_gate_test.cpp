// The gate of the library callbacks: what enter says before and after the
// gate shuts, and that shut returns only once no callback is inside, with
// callback threads entering and leaving all the while.
#include "core/callback_gate.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace {

TEST(CallbackGate, OpenUntilShutThenClosedForGood) {
  CallbackGate gate;
  for (int i = 0; i < 3; ++i) {
    ASSERT_TRUE(gate.enter());
    gate.leave();
  }
  gate.shut();
  EXPECT_FALSE(gate.enter());
  // A callback turned away leaves nothing behind: a second shut returns.
  gate.shut();
  EXPECT_FALSE(gate.enter());
}

TEST(CallbackGate, ShutWaitsForTheCallbackInside) {
  CallbackGate gate;
  std::atomic<bool> mayLeave{false};
  std::atomic<bool> left{false};
  ASSERT_TRUE(gate.enter());
  std::thread callback([&] {
    while (!mayLeave.load()) std::this_thread::yield();
    left.store(true);
    gate.leave();
  });
  std::atomic<bool> shutReturned{false};
  bool leftBeforeShutReturned = false;
  std::thread closer([&] {
    gate.shut();
    leftBeforeShutReturned = left.load();
    shutReturned.store(true);
  });
  // Once enter says no, shut has begun; a shut that did not wait would
  // return in the time given here.
  for (;;) {
    if (!gate.enter()) break;
    gate.leave();
    std::this_thread::yield();
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_FALSE(shutReturned.load());
  mayLeave.store(true);
  closer.join();
  callback.join();
  EXPECT_TRUE(leftBeforeShutReturned);
}

// Callback threads enter and leave as fast as they can while the gate shuts;
// one that gets in after shut has returned, or is still inside then, is a
// fault. Each thread is let in at least once before the gate shuts.
TEST(CallbackGate, NoCallbackIsInsideOnceShutHasReturned) {
  constexpr int kThreads = 4;
  for (int round = 0; round < 50; ++round) {
    CallbackGate gate;
    std::atomic<bool> shutDone{false};
    std::atomic<int> lateEntries{0};
    std::atomic<int> started{0};
    std::vector<std::thread> callbacks;
    for (int t = 0; t < kThreads; ++t) {
      callbacks.emplace_back([&] {
        bool counted = false;
        for (;;) {
          if (!gate.enter()) {
            if (shutDone.load()) return;
            continue;
          }
          if (shutDone.load()) lateEntries.fetch_add(1);
          if (!counted) {
            counted = true;
            started.fetch_add(1);
          }
          gate.leave();
        }
      });
    }
    while (started.load() < kThreads) std::this_thread::yield();
    gate.shut();
    shutDone.store(true);
    for (std::thread& c : callbacks) c.join();
    ASSERT_EQ(lateEntries.load(), 0) << "round " << round;
  }
}

}  // namespace
