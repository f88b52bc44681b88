#include "app/shutdown.h"

#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <mutex>
#include <thread>
#include <vector>

#include "core/callback_gate.h"
// LeakSanitizer looks for lost memory in an exit handler, which _exit skips:
// in a build that has it, the way out asks it once the stops have run. Null
// in every other build.
extern "C" int __lsan_do_recoverable_leak_check() __attribute__((weak));

namespace {

std::mutex stepsMutex;
std::vector<std::function<void()>> steps;  // guarded by stepsMutex

std::atomic<bool> underWay{false};
thread_local bool runningSteps = false;

[[noreturn]] void endNow(int status) {
  std::fflush(nullptr);
  _exit(status);
}

// SIGINT and SIGTERM, less one the piece was started with ignored: a
// blocked signal is kept pending even when ignored, and sigwait would take
// it.
sigset_t stopSignals() {
  sigset_t set;
  sigemptyset(&set);
  for (int signal : {SIGINT, SIGTERM}) {
    struct sigaction current {};
    if (sigaction(signal, nullptr, &current) == 0 && current.sa_handler == SIG_IGN) continue;
    sigaddset(&set, signal);
  }
  return set;
}

void waitForSignals(sigset_t set) {
  for (;;) {
    int signal = 0;
    if (sigwait(&set, &signal) != 0) continue;
    const int status = 128 + signal;
    if (underWay.load()) endNow(status);
    // The steps run on a thread of their own, so this one still hears a
    // second signal if one of them hangs.
    std::thread([status] { shutDown(status); }).detach();
  }
}

}  // namespace

void watchStopSignals() {
  const sigset_t set = stopSignals();
  pthread_sigmask(SIG_BLOCK, &set, nullptr);
  std::thread(waitForSignals, set).detach();
}

void addShutdownStep(std::function<void()> step) {
  // Once the steps run, this waits with the lock taken until the process
  // ends: what it would add has not started yet and needs no stop.
  std::lock_guard<std::mutex> lock(stepsMutex);
  steps.push_back(std::move(step));
}

void shutDown(int status) {
  if (runningSteps) endNow(status);
  if (underWay.exchange(true)) {
    // Another thread runs the steps and ends the process.
    for (;;) pause();
  }
  runningSteps = true;
  // The steps stop the stream and close the MIDI input, and JACK's library
  // cancels their threads then: none may be inside a callback of ours.
  libraryCallbacks.shut();
  std::lock_guard<std::mutex> lock(stepsMutex);
  for (auto step = steps.rbegin(); step != steps.rend(); ++step) {
    try {
      (*step)();
    } catch (...) {
    }
  }
  if (__lsan_do_recoverable_leak_check != nullptr) __lsan_do_recoverable_leak_check();
  endNow(status);
}
