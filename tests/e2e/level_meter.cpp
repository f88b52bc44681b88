// level_meter: a JACK client with one input that prints the RMS of what
// reaches it, a line every tenth of a second of the wall clock, whatever
// the server's buffer size is or becomes (a recorder with a fixed period
// loses its way when the size changes).
//
//   level_meter CLIENT_NAME
//
// Lines "SECONDS RMS PEAK", SECONDS from the start; ends on SIGTERM or
// SIGINT, or when the server goes.

#include <jack/jack.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <thread>

namespace {

jack_port_t* input = nullptr;
// Sums of the process thread, taken whole by the main thread: the squares
// in millionths, so one atomic word holds them.
std::atomic<unsigned long long> squares{0};
std::atomic<unsigned long long> frames{0};
std::atomic<float> peak{0.0f};
std::atomic<bool> serverGone{false};
volatile std::sig_atomic_t stopRequested = 0;

int process(jack_nframes_t n, void*) {
  const float* in = static_cast<const float*>(jack_port_get_buffer(input, n));
  double sum = 0.0;
  float most = 0.0f;
  for (jack_nframes_t i = 0; i < n; ++i) {
    sum += static_cast<double>(in[i]) * in[i];
    most = std::fmax(most, std::fabs(in[i]));
  }
  if (most > peak.load(std::memory_order_relaxed)) peak.store(most, std::memory_order_relaxed);
  squares.fetch_add(static_cast<unsigned long long>(sum * 1e6), std::memory_order_relaxed);
  frames.fetch_add(n, std::memory_order_relaxed);
  return 0;
}

void onShutdown(void*) { serverGone.store(true); }
void onSignal(int) { stopRequested = 1; }

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: level_meter CLIENT_NAME\n");
    return 2;
  }
  jack_status_t status;
  jack_client_t* client = jack_client_open(argv[1], JackNoStartServer, &status);
  if (client == nullptr) {
    std::fprintf(stderr, "level_meter: no JACK server\n");
    return 1;
  }
  input = jack_port_register(client, "in", JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0);
  jack_set_process_callback(client, process, nullptr);
  jack_on_shutdown(client, onShutdown, nullptr);
  std::signal(SIGTERM, onSignal);
  std::signal(SIGINT, onSignal);
  if (input == nullptr || jack_activate(client) != 0) {
    std::fprintf(stderr, "level_meter: cannot listen\n");
    return 1;
  }
  const auto start = std::chrono::steady_clock::now();
  for (int tick = 1; !stopRequested && !serverGone.load(); ++tick) {
    std::this_thread::sleep_until(start + std::chrono::milliseconds(100 * tick));
    const unsigned long long s = squares.exchange(0), n = frames.exchange(0);
    const double rms = n > 0 ? std::sqrt(static_cast<double>(s) / 1e6 / static_cast<double>(n)) : 0.0;
    std::printf("%.1f %.6f %.6f\n", tick / 10.0, rms, peak.exchange(0.0f));
    std::fflush(stdout);
  }
  if (!serverGone.load()) jack_client_close(client);
  return 0;
}
