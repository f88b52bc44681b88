/*
 * Learns about a JACK server by joining it briefly as a client. probeJack() opens the client, lets
 * a process cycle report its size, reads the audio ports and closes the client again, while
 * jackServerAnswers() stops once the opening has succeeded or failed. Ports are grouped into
 * devices by the client name before the colon, and the graph's playback and capture devices are
 * positions in that list. Both ways in pass JackNoStartServer, so asking does not start a server.
 */
#include "sound/jack_probe.h"

#include <jack/jack.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>

namespace {

void silent(const char*) {}

// The cycle the probe's client saw: written on JACK's process thread,
// read once it came. One probe runs at a time (start-up, then the
// watcher's thread), so one word serves.
std::atomic<unsigned int> cycleFrames{0};

// Runs on a realtime thread, so it does no more than store the number; a nonzero return would tell
// JACK that the client failed.
int noteCycle(jack_nframes_t frames, void*) {
  cycleFrames.store(frames, std::memory_order_relaxed);
  return 0;
}

// How long a first cycle is waited for: a few of the longest cycles a
// desktop runs (8192 frames at 44.1 kHz is 186 ms).
constexpr auto kFirstCycleWait = std::chrono::milliseconds(600);
// The wait before the one more try of a refused client.
constexpr auto kRetryWait = std::chrono::milliseconds(250);

// Lists the ports that have all of `flags`, or none if JACK returns null. The names are copied
// before JACK's array is freed.
std::vector<std::string> portList(jack_client_t* client, unsigned long flags) {
  std::vector<std::string> names;
  const char** ports = jack_get_ports(client, nullptr, JACK_DEFAULT_AUDIO_TYPE, flags);
  if (ports == nullptr) return names;
  for (std::size_t i = 0; ports[i] != nullptr; ++i) names.emplace_back(ports[i]);
  jack_free(ports);
  return names;
}

void readPorts(jack_client_t* client, JackGraph& graph) {
  const char** ports = jack_get_ports(client, nullptr, JACK_DEFAULT_AUDIO_TYPE, 0);
  if (ports != nullptr) {
    std::vector<bool> takesSound;
    for (std::size_t i = 0; ports[i] != nullptr; ++i) {
      jack_port_t* port = jack_port_by_name(client, ports[i]);
      takesSound.push_back(port != nullptr && (jack_port_flags(port) & JackPortIsInput) != 0);
    }
    graph.devices = jackDevices(ports, takesSound);
    jack_free(ports);
  }
  // The directions are the port's own: a physical port that takes input is a playback port, and
  // one that gives output captures.
  const std::vector<std::string> playback = portList(client, JackPortIsPhysical | JackPortIsInput);
  if (!playback.empty()) graph.playbackDevice = jackDeviceOfPort(graph.devices, playback.front());
  const std::vector<std::string> capture = portList(client, JackPortIsPhysical | JackPortIsOutput);
  if (!capture.empty()) graph.captureDevice = jackDeviceOfPort(graph.devices, capture.front());
}

}  // namespace

// Starts a new device whenever the client name differs from the port before, so
// "system:capture_1", "system:capture_2", "system:playback_1" make one device with 2 inputs and 1
// output. A client whose ports are split by another's gets an entry for each run, and
// jackDeviceOfPort() finds the first.
std::vector<JackDevice> jackDevices(const char* const* ports, const std::vector<bool>& takesSound) {
  std::vector<JackDevice> devices;
  std::string previous;
  for (std::size_t i = 0; ports != nullptr && ports[i] != nullptr; ++i) {
    const std::string port = ports[i];
    const std::size_t colon = port.find(':');
    // A port without a colon names no client: it is left out and does not break the run around it.
    if (colon == std::string::npos) continue;
    const std::string client = port.substr(0, colon);
    if (devices.empty() || client != previous) devices.push_back(JackDevice{client, 0, 0});
    previous = client;
    const bool input = i < takesSound.size() && takesSound[i];
    // A port that takes sound is an output of the device as the piece sees it, hence the swap.
    ++(input ? devices.back().outputs : devices.back().inputs);
  }
  return devices;
}

int jackDeviceOfPort(const std::vector<JackDevice>& devices, const std::string& port) {
  const std::size_t colon = port.find(':');
  if (colon == std::string::npos) return -1;
  const std::string client = port.substr(0, colon);
  for (std::size_t i = 0; i < devices.size(); ++i)
    if (devices[i].name == client) return static_cast<int>(i);
  return -1;
}

// A negative position, no playback device found, becomes device 0.
unsigned int jackOutputDevice(const JackGraph& graph) {
  return static_cast<unsigned int>(std::max(0, graph.playbackDevice));
}

unsigned int jackInputDevice(const JackGraph& graph) {
  return graph.captureDevice >= 0 ? static_cast<unsigned int>(graph.captureDevice) : jackOutputDevice(graph);
}

// A server that could not be reached is not worth a second try, even if JackFailure is set too; a
// general failure or a server error without that flag is.
bool jackRefusalWorthRetry(unsigned int status) {
  return (status & JackServerFailed) == 0 && (status & (JackServerError | JackFailure)) != 0;
}

// Gives "1024/48000" for 1024 frames at 48000 Hz, and an empty string if either is unknown.
std::string pipewireLatency(unsigned int quantum, unsigned int rate) {
  if (quantum == 0 || rate == 0) return std::string();
  return std::to_string(quantum) + "/" + std::to_string(rate);
}

bool jackLibraryIsPipewires() { return std::strstr(jack_get_version_string(), "PipeWire") != nullptr; }

bool jackServerAnswers() {
  jack_set_error_function(silent);
  jack_set_info_function(silent);
  const std::string name = "arborvance-" + std::to_string(getpid());
  jack_client_t* client = jack_client_open(name.c_str(), JackNoStartServer, nullptr);
  if (client == nullptr) return false;
  jack_client_close(client);
  return true;
}

JackGraph probeJack() {
  JackGraph graph;
  const char* server = std::getenv("JACK_DEFAULT_SERVER");
  graph.server = server != nullptr && *server != '\0' ? server : "default";
  graph.pipewire = jackLibraryIsPipewires();
  jack_set_error_function(silent);
  jack_set_info_function(silent);
  const std::string name = "arborvance-" + std::to_string(getpid());
  jack_status_t status = static_cast<jack_status_t>(0);
  jack_client_t* client = jack_client_open(name.c_str(), JackNoStartServer, &status);
  if (client == nullptr && jackRefusalWorthRetry(status)) {
    std::this_thread::sleep_for(kRetryWait);
    client = jack_client_open(name.c_str(), JackNoStartServer, &status);
  }
  // The server's name and the library's kind are already filled in, so they are known even when
  // nobody answers.
  if (client == nullptr) return graph;
  graph.answers = true;
  // Cleared before activation, so a cycle left from an earlier probe is not taken for this one's.
  // JACK also wants the callback set before the client is activated.
  cycleFrames.store(0);
  if (jack_set_process_callback(client, noteCycle, nullptr) == 0 && jack_activate(client) == 0) {
    const auto until = std::chrono::steady_clock::now() + kFirstCycleWait;
    while (cycleFrames.load() == 0 && std::chrono::steady_clock::now() < until)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    // Still 0 if no cycle came within the wait; the server's nominal buffer size then stands in
    // below.
    graph.quantum = cycleFrames.load();
    graph.rate = jack_get_sample_rate(client);
    jack_deactivate(client);
  }
  if (graph.rate == 0) graph.rate = jack_get_sample_rate(client);
  if (graph.quantum == 0) graph.quantum = jack_get_buffer_size(client);
  readPorts(client, graph);
  jack_client_close(client);
  return graph;
}
