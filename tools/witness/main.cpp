// arborvance-witness: the piece's witness of its own MIDI input
// (midi/hearing_watch.h). The piece starts it, beside itself, and talks to
// it on standard input and output; it is no use on its own.
//
//   arborvance-witness CHANNEL    0 to 15, or -1 for every channel
//
// It is a JACK client of its own, in a process of its own, on libjack
// alone: the faults it is there to see (a client of the piece's process
// left waiting on a semaphore, RtMidi holding bytes back after an
// unfinished SysEx) cannot reach it. Its one MIDI input port counts, on
// JACK's process thread, the channel messages the piece's input would
// deliver (listenedMessages); the main thread answers the piece.
//
// Lines it reads:   listen SEQ PORT   follow the source port PORT alone,
//                                     counting from zero
//                   quiet             follow nothing
// Lines it writes:  ready | failed     once, when its client is up or not
//                   listening SEQ | refused SEQ
//                   heard SEQ COUNT   when the count changed, every 50 ms
// It ends when its input closes (the piece went) or its server goes.
#include <jack/jack.h>
#include <jack/midiport.h>
#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "midi/hearing_watch.h"

namespace {

int channel = 0;
jack_port_t* port = nullptr;
std::atomic<std::uint64_t> counted{0};
std::atomic<bool> serverGone{false};
static_assert(std::atomic<std::uint64_t>::is_always_lock_free, "the process callback must not wait");

int process(jack_nframes_t frames, void*) {
  void* buffer = jack_port_get_buffer(port, frames);
  const std::uint32_t events = jack_midi_get_event_count(buffer);
  std::uint64_t heard = 0;
  for (std::uint32_t i = 0; i < events; ++i) {
    jack_midi_event_t event;
    if (jack_midi_event_get(&event, buffer, i) == 0) heard += listenedMessages(event.buffer, event.size, channel);
  }
  if (heard > 0) counted.fetch_add(heard, std::memory_order_relaxed);
  return 0;
}

void shutdown(void*) { serverGone.store(true); }

// The library's own lines would land among the piece's: the piece hears
// of failures through the answers.
void silent(const char*) {}

void say(const std::string& line) {
  const std::string text = line + "\n";
  std::size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = write(STDOUT_FILENO, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) std::exit(0);  // the piece went
    done += static_cast<std::size_t>(n);
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: arborvance-witness CHANNEL (started by arborvance)\n");
    return 2;
  }
  channel = std::atoi(argv[1]);
  jack_set_error_function(silent);
  jack_set_info_function(silent);
  jack_status_t status;
  jack_client_t* client = jack_client_open("ARBORVANCE witness", JackNoStartServer, &status);
  if (client == nullptr) {
    say("failed");
    return 1;
  }
  port = jack_port_register(client, "in", JACK_DEFAULT_MIDI_TYPE, JackPortIsInput, 0);
  if (port == nullptr || jack_set_process_callback(client, process, nullptr) != 0) {
    jack_client_close(client);
    say("failed");
    return 1;
  }
  jack_on_shutdown(client, shutdown, nullptr);
  if (jack_activate(client) != 0) {
    jack_client_close(client);
    say("failed");
    return 1;
  }
  say("ready");

  std::string seq;  // of the source followed; empty: none
  std::uint64_t base = 0, sent = 0;
  std::string input;
  for (;;) {
    if (serverGone.load()) return 0;
    pollfd in{STDIN_FILENO, POLLIN, 0};
    const int ready = poll(&in, 1, 50);
    if (ready > 0) {
      char chunk[512];
      const ssize_t n = read(STDIN_FILENO, chunk, sizeof chunk);
      if (n == 0 || (n < 0 && errno != EINTR && errno != EAGAIN)) break;
      if (n > 0) input.append(chunk, static_cast<std::size_t>(n));
    }
    for (std::size_t end; (end = input.find('\n')) != std::string::npos;) {
      const std::string line = input.substr(0, end);
      input.erase(0, end + 1);
      jack_port_disconnect(client, port);
      seq.clear();
      if (line.rfind("listen ", 0) != 0) continue;
      const std::size_t space = line.find(' ', 7);
      if (space == std::string::npos) continue;
      const std::string number = line.substr(7, space - 7);
      const std::string source = line.substr(space + 1);
      const int connected = jack_connect(client, source.c_str(), jack_port_name(port));
      if (connected != 0 && connected != EEXIST) {
        say("refused " + number);
        continue;
      }
      seq = number;
      base = counted.load(std::memory_order_relaxed);
      sent = 0;
      say("listening " + seq);
    }
    if (seq.empty()) continue;
    const std::uint64_t heard = counted.load(std::memory_order_relaxed) - base;
    if (heard != sent) {
      sent = heard;
      say("heard " + seq + " " + std::to_string(heard));
    }
  }
  jack_client_close(client);
  return 0;
}
