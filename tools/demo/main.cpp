// arborvance-demo: plays the built-in phrase on a MIDI output port of its
// own, so the piece can be heard and seen without a keyboard. Start it
// before the piece: the piece opens the first MIDI source it finds. A JACK
// server that goes away and comes back is followed (tools/demo/demo_port.h).
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "tools/demo/demo_port.h"
#include "tools/demo/phrase.h"

namespace {

std::atomic<bool> stopRequested{false};

void onSignal(int) { stopRequested.store(true); }

void send(DemoPort& out, unsigned char status, int note, int velocity) {
  out.send({status, static_cast<unsigned char>(note), static_cast<unsigned char>(velocity)});
}

// Sleeps in short slices so a signal ends the phrase promptly, and the
// server is watched meanwhile.
void hold(DemoPort& out, double seconds) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (!stopRequested.load() && std::chrono::steady_clock::now() < end) {
    out.keepUp();
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

#ifndef ARBOR_VERSION
#define ARBOR_VERSION "unknown"
#endif

void usage(std::FILE* to) {
  std::fprintf(to,
               "Usage: arborvance-demo [--once] [--delay SECONDS]\n"
               "  plays a one-minute phrase on a virtual MIDI port, again and again\n"
               "  (--once: a single time); --delay waits before the first note.\n"
               "  Start it before arborvance, which opens the first MIDI source it finds.\n"
               "  --help: this text; --version: the version.\n");
}

}  // namespace

int main(int argc, char** argv) {
  bool once = false;
  double delay = 0.0;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--once") == 0) {
      once = true;
    } else if (std::strcmp(argv[i], "--delay") == 0 && i + 1 < argc) {
      delay = std::atof(argv[++i]);
    } else if (std::strcmp(argv[i], "--help") == 0) {
      usage(stdout);
      return 0;
    } else if (std::strcmp(argv[i], "--version") == 0) {
      std::printf("arborvance-demo %s\n", ARBOR_VERSION);
      return 0;
    } else {
      usage(stderr);
      return 2;
    }
  }
  std::signal(SIGINT, onSignal);
  std::signal(SIGTERM, onSignal);

  DemoPort out;
  if (!out.open()) {
    std::fprintf(stderr, "arborvance-demo: no MIDI system could be opened (ALSA or JACK)\n");
    return 1;
  }
  std::fprintf(stderr, "arborvance-demo: playing on \"ARBORVANCE demo out\"\n");
  hold(out, delay);

  const std::vector<PhraseStep> phrase = demoPhrase();
  std::vector<int> held;
  do {
    for (const PhraseStep& step : phrase) {
      if (stopRequested.load()) break;
      const StepChange c = changeBetween(held, step.notes);
      for (int n : c.on) send(out, 0x90, n, step.velocity);
      for (int n : c.off) send(out, 0x80, n, 0);
      held = step.notes;
      hold(out, step.seconds);
    }
  } while (!once && !stopRequested.load());
  for (int n : held) send(out, 0x80, n, 0);
  return 0;
}
