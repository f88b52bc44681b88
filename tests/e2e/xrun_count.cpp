// xrun_count: a JACK client that counts the xruns its server reports, for
// runs that must not lose a buffer.
//
//   xrun_count [CLIENT_NAME]
//
// Prints "xruns N" at start and again each time the count changes, with the
// seconds since the start ("xruns N at S"), and once more as it ends: on
// SIGTERM or SIGINT, or when the server goes.
// The count is the server's own report to every client (its xrun
// callback), which does not depend on how the server words its log.

#include <jack/jack.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <thread>

namespace {

std::atomic<long> xruns{0};
std::atomic<bool> serverGone{false};
volatile std::sig_atomic_t stopRequested = 0;

int onXrun(void*) {
  xruns.fetch_add(1, std::memory_order_relaxed);
  return 0;
}

void onShutdown(void*) { serverGone.store(true); }

void onSignal(int) { stopRequested = 1; }

void report(long count, double seconds) {
  std::printf("xruns %ld at %.1f\n", count, seconds);
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  const char* name = argc > 1 ? argv[1] : "xrun_count";
  jack_status_t status;
  jack_client_t* client = jack_client_open(name, JackNoStartServer, &status);
  if (client == nullptr) {
    std::fprintf(stderr, "xrun_count: no JACK server (status 0x%x)\n", static_cast<unsigned>(status));
    return 1;
  }
  std::signal(SIGTERM, onSignal);
  std::signal(SIGINT, onSignal);
  jack_set_xrun_callback(client, onXrun, nullptr);
  jack_on_shutdown(client, onShutdown, nullptr);
  if (jack_activate(client) != 0) {
    std::fprintf(stderr, "xrun_count: cannot activate the client\n");
    jack_client_close(client);
    return 1;
  }

  const auto start = std::chrono::steady_clock::now();
  const auto elapsed = [start] {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  };
  long shown = 0;
  report(shown, 0.0);
  while (!stopRequested && !serverGone.load()) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    const long now = xruns.load(std::memory_order_relaxed);
    if (now != shown) report(shown = now, elapsed());
  }
  report(xruns.load(), elapsed());
  if (!serverGone.load()) jack_client_close(client);
  return 0;
}
