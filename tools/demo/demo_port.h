// The demo performer's MIDI output port, "ARBORVANCE demo:ARBORVANCE demo
// out", on the first MIDI system that opens, in the piece's order: JACK,
// then ALSA.
//
// On JACK it is a client of raw libjack, so the demo hears when its server
// goes (the shutdown callback) and comes back with it: keepUp, called
// often, closes the dead server's client and then tries to open it again
// at most once a second, quietly; notes sent meanwhile are dropped. Messages cross to
// JACK's process thread through a lock-free ring buffer and are written at
// the start of the next period. On ALSA it is RtMidi's virtual port, whose
// sequencer does not go away.
//
// Used by the demo's main thread alone.
#pragma once

#include <jack/jack.h>
#include <jack/ringbuffer.h>
#include <rtmidi/RtMidi.h>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <memory>
#include <vector>

class DemoPort {
 public:
  DemoPort() = default;
  ~DemoPort();
  DemoPort(const DemoPort&) = delete;
  DemoPort& operator=(const DemoPort&) = delete;

  // False when no MIDI system opens.
  bool open();
  void send(const std::vector<unsigned char>& message);
  // The server watched, as the class comment says; one line each way.
  void keepUp();

 private:
  bool openJack();
  void closeJack();
  static int process(jack_nframes_t frames, void* self);
  static void shutdown(void* self);

  jack_client_t* client = nullptr;
  jack_port_t* port = nullptr;
  jack_ringbuffer_t* ring = nullptr;
  std::atomic<bool> serverGone{false};
  bool onJack = false;
  std::chrono::steady_clock::time_point lastTry{};
  std::unique_ptr<RtMidiOut> alsa;
};
