/*
 * Sends short MIDI messages through a JACK client or, when that can't be opened at the start,
 * through an ALSA virtual port. On JACK, send frames each message into a ring buffer, which the
 * process callback empties into the port's buffer once per period. The shutdown callback only
 * raises a flag; keepUp, also run by every JACK send, acts on it by closing and reopening the
 * client.
 */
#include "tools/demo/demo_port.h"

#include <jack/midiport.h>

#include <cstdio>
#include <cstring>

namespace {

const char* const kClient = "ARBORVANCE demo";
const char* const kPort = "ARBORVANCE demo out";
constexpr std::size_t kRingBytes = 16384;
constexpr std::size_t kLongest = 3;  // the demo sends note messages alone

// While the server is away, each try would print the library's complaint.
void quiet(const char*) {}

}  // namespace

DemoPort::~DemoPort() { closeJack(); }

bool DemoPort::open() {
  if (openJack()) {
    // Set only here, so a demo that began on ALSA never moves to JACK later.
    onJack = true;
    return true;
  }
  try {
    alsa = std::make_unique<RtMidiOut>(RtMidi::LINUX_ALSA, kClient);
    alsa->openVirtualPort(kPort);
    return true;
  } catch (const RtMidiError&) {
    alsa.reset();
    return false;
  }
}

bool DemoPort::openJack() {
  // Stamped before the attempt, so failed tries also count towards keepUp's one-second spacing.
  lastTry = std::chrono::steady_clock::now();
  client = jack_client_open(kClient, JackNoStartServer, nullptr);
  if (client == nullptr) return false;
  port = jack_port_register(client, kPort, JACK_DEFAULT_MIDI_TYPE, JackPortIsOutput, 0);
  ring = jack_ringbuffer_create(kRingBytes);
  serverGone.store(false);
  if (port == nullptr || ring == nullptr || jack_set_process_callback(client, process, this) != 0) {
    closeJack();
    return false;
  }
  // Callbacks are registered before activation, since JACK may call process as soon as the client
  // is active.
  jack_on_shutdown(client, shutdown, this);
  if (jack_activate(client) != 0) {
    closeJack();
    return false;
  }
  return true;
}

void DemoPort::closeJack() {
  // Closed even when its server died: a client of the dead server left in
  // the process keeps the next one from the new server's graph.
  if (client != nullptr) jack_client_close(client);
  client = nullptr;
  port = nullptr;
  if (ring != nullptr) jack_ringbuffer_free(ring);
  ring = nullptr;
}

int DemoPort::process(jack_nframes_t frames, void* data) {
  DemoPort* self = static_cast<DemoPort*>(data);
  void* buffer = jack_port_get_buffer(self->port, frames);
  jack_midi_clear_buffer(buffer);
  unsigned char message[1 + kLongest];
  // Each message is its length, then its bytes, written whole.
  while (jack_ringbuffer_read_space(self->ring) >= 1) {
    // Peeking leaves the length byte in place, so a message not yet complete waits whole for a
    // later period.
    jack_ringbuffer_peek(self->ring, reinterpret_cast<char*>(message), 1);
    const std::size_t size = message[0];
    if (jack_ringbuffer_read_space(self->ring) < 1 + size) break;
    jack_ringbuffer_read(self->ring, reinterpret_cast<char*>(message), 1 + size);
    jack_midi_event_write(buffer, 0, message + 1, size);
  }
  return 0;
}

void DemoPort::shutdown(void* data) { static_cast<DemoPort*>(data)->serverGone.store(true); }

void DemoPort::keepUp() {
  if (!onJack) return;
  if (client != nullptr && serverGone.load()) {
    closeJack();
    std::fprintf(stderr, "arborvance-demo: the sound server went away: waiting for it to come back\n");
    jack_set_error_function(quiet);
    jack_set_info_function(quiet);
  }
  if (client != nullptr || std::chrono::steady_clock::now() - lastTry < std::chrono::seconds(1)) return;
  if (openJack()) std::fprintf(stderr, "arborvance-demo: the sound server is back: playing on \"%s\" again\n", kPort);
}

void DemoPort::send(const std::vector<unsigned char>& message) {
  if (alsa) {
    std::vector<unsigned char> copy = message;
    alsa->sendMessage(&copy);
    return;
  }
  keepUp();
  if (client == nullptr || message.empty() || message.size() > kLongest) return;
  unsigned char framed[1 + kLongest];
  // A note-on 90 3C 46 travels as 03 90 3C 46.
  framed[0] = static_cast<unsigned char>(message.size());
  std::memcpy(framed + 1, message.data(), message.size());
  // A message that does not fit is dropped whole; a partial write would make process misread every
  // later length.
  if (jack_ringbuffer_write_space(ring) >= 1 + message.size())
    jack_ringbuffer_write(ring, reinterpret_cast<const char*>(framed), 1 + message.size());
}
