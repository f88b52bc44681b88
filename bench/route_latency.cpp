// The MIDI source and the reference click of the note-to-sound benchmark at
// a sound server's sink (bench/route_latency.sh): a JACK client with one
// MIDI output, which the piece opens as its source, and one audio output,
// which the script connects to one channel of the sink.
//
// In the same process cycle and at the same frame of it, its callback
// writes a note-on to the MIDI output and a one-frame click to the audio
// output. The click reaches the sink in that very cycle, so in a recording
// of the sink's monitor the distance from the click to the note's onset is
// the time from the note-on to its sound at the sink, whatever the server
// adds after the sink (the monitor's own delay is common to both).
//
// The note-on frames fall at offsets spread over the cycle, as a player's
// notes do; notes are short and two seconds apart so their tails
// stay low against the next attack. Prints, once done, the cycle sizes the
// server ran at while the notes were sent.
#include <jack/jack.h>
#include <jack/midiport.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

constexpr float kClick = 0.8f;
constexpr long kNoteLength = 2048;  // frames held: released in a later cycle

jack_client_t* client = nullptr;
jack_port_t* midiOut = nullptr;
jack_port_t* clickOut = nullptr;

int count = 20;
long spacing = 96000;  // frames from one note-on to the next: two seconds
std::atomic<bool> armed{false};
std::atomic<bool> finished{false};
long elapsed = 0;  // frames since arming; process thread
std::atomic<unsigned> smallestCycle{0};
std::atomic<unsigned> largestCycle{0};

// Where in the time line note i starts: after one spacing, at an offset
// within 1024 frames (a cycle at PipeWire's default quantum) that the
// golden ratio spreads evenly over it, the same in every run. The counting
// starts at a cycle's first frame.
long noteOn(int i) {
  const double turn = 0.6180339887 * (i + 1);
  return spacing * (i + 1) + static_cast<long>(1024.0 * (turn - std::floor(turn)));
}

unsigned char pitchOf(int i) { return static_cast<unsigned char>(60 + (i * 5) % 24); }

int process(jack_nframes_t n, void*) {
  void* midi = jack_port_get_buffer(midiOut, n);
  jack_midi_clear_buffer(midi);
  float* click = static_cast<float*>(jack_port_get_buffer(clickOut, n));
  std::memset(click, 0, sizeof(float) * n);
  if (!armed.load() || finished.load()) return 0;
  if (smallestCycle.load() == 0 || n < smallestCycle.load()) smallestCycle.store(n);
  largestCycle.store(std::max(largestCycle.load(), static_cast<unsigned>(n)));
  const long end = elapsed + static_cast<long>(n);
  // At most one note-on and one note-off a cycle: notes are far apart.
  for (int i = 0; i < count; ++i) {
    const long on = noteOn(i);
    const long off = on + kNoteLength;
    if (off >= elapsed && off < end) {
      unsigned char msg[3] = {0x80, pitchOf(i), 0};
      jack_midi_event_write(midi, static_cast<jack_nframes_t>(off - elapsed), msg, 3);
    }
    if (on >= elapsed && on < end) {
      unsigned char msg[3] = {0x90, pitchOf(i), 127};
      jack_midi_event_write(midi, static_cast<jack_nframes_t>(on - elapsed), msg, 3);
      click[on - elapsed] = kClick;
    }
  }
  elapsed = end;
  if (elapsed > noteOn(count - 1) + spacing) finished.store(true);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::string clickTo;
  double waitSeconds = 60.0;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--notes" && i + 1 < argc) {
      count = std::max(1, std::atoi(argv[++i]));
    } else if (a == "--click-to" && i + 1 < argc) {
      clickTo = argv[++i];
    } else if (a == "--wait" && i + 1 < argc) {
      waitSeconds = std::atof(argv[++i]);
    } else {
      std::fprintf(stderr, "usage: %s --click-to PORT [--notes N] [--wait SECONDS]\n", argv[0]);
      return 2;
    }
  }
  if (clickTo.empty()) {
    std::fprintf(stderr, "route latency: --click-to PORT is needed\n");
    return 2;
  }
  jack_status_t status;
  client = jack_client_open("arbor_route_latency", JackNoStartServer, &status);
  if (client == nullptr) {
    std::fprintf(stderr, "route latency: no JACK server (status 0x%x)\n", static_cast<unsigned>(status));
    return 1;
  }
  spacing = 2 * static_cast<long>(jack_get_sample_rate(client));
  midiOut = jack_port_register(client, "midi_out", JACK_DEFAULT_MIDI_TYPE, JackPortIsOutput, 0);
  clickOut = jack_port_register(client, "click_out", JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput, 0);
  if (midiOut == nullptr || clickOut == nullptr) {
    std::fprintf(stderr, "route latency: could not register the ports\n");
    return 1;
  }
  jack_set_process_callback(client, process, nullptr);
  if (jack_activate(client) != 0) {
    std::fprintf(stderr, "route latency: could not activate the client\n");
    return 1;
  }
  const std::string clickPort = std::string(jack_get_client_name(client)) + ":click_out";
  if (jack_connect(client, clickPort.c_str(), clickTo.c_str()) != 0) {
    std::fprintf(stderr, "route latency: could not connect the click to %s\n", clickTo.c_str());
    jack_client_close(client);
    return 1;
  }
  std::fprintf(stderr, "route latency: ready\n");
  // The piece connects its MIDI input to this source at start-up.
  int tries = static_cast<int>(waitSeconds * 10);
  while (tries-- > 0 && jack_port_connected(midiOut) == 0) usleep(100000);
  if (jack_port_connected(midiOut) == 0) {
    std::fprintf(stderr, "route latency: the piece did not connect within %.0f s\n", waitSeconds);
    jack_client_close(client);
    return 1;
  }
  sleep(2);  // the piece's stream runs by now
  armed.store(true);
  const double seconds = static_cast<double>(noteOn(count - 1) + spacing) / jack_get_sample_rate(client);
  std::fprintf(stderr, "route latency: %d notes, %.0f s\n", count, seconds);
  for (tries = static_cast<int>((seconds + 30) * 10); tries > 0 && !finished.load(); --tries) usleep(100000);
  jack_deactivate(client);
  jack_client_close(client);
  if (!finished.load()) {
    std::fprintf(stderr, "route latency: the notes were not all sent\n");
    return 1;
  }
  std::printf("cycles %u to %u frames\n", smallestCycle.load(), largestCycle.load());
  return 0;
}
