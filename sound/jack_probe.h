// One look at a JACK server, made by the piece itself through libjack
// before the audio library opens anything there: whether a server answers,
// its rate, the frames of the cycles it really runs, and its ports as the
// audio library will number them as devices, with the one that plays to
// the physical outputs. The audio library would learn less at a higher
// cost: a short-lived client for every count and every device's details,
// under one fixed name on every server, and under PipeWire's JACK a buffer
// size read before activation, which is the one a new client asked for
// rather than the graph's.
//
// One client, named after the process so that two pieces starting at once
// on two servers do not share a notification socket, is opened, activated
// until its first cycle, and closed. A server that answers but refuses a
// new client is tried once more after a short wait. libjack's own
// complaints are silenced while the probe looks: where no server runs,
// that is an answer, not an error.
//
// Called on the main thread at start-up and on the watcher's thread before
// a reopen; never on the audio thread.
#pragma once

#include <string>
#include <vector>

// A device as the audio library's JACK back end counts them: the ports of
// one client, named up to their ':', while they come one after another in
// the server's list. Outputs are the client's input ports (what a stream
// plays to), inputs its output ports.
struct JackDevice {
  std::string name;
  unsigned int outputs = 0;
  unsigned int inputs = 0;
};

struct JackGraph {
  bool answers = false;
  std::string server;         // JACK_DEFAULT_SERVER's value, or "default"
  bool pipewire = false;      // PipeWire's JACK, which takes PIPEWIRE_LATENCY
  unsigned int rate = 0;      // the graph's rate
  unsigned int quantum = 0;   // the frames of one cycle as it came; 0: no cycle came
  std::vector<JackDevice> devices;
  int playbackDevice = -1;    // the device of the physical playback ports, or -1
  int captureDevice = -1;     // the device of the physical capture ports, or -1
};

JackGraph probeJack();

// Whether a JACK server answers through the libjack loaded now: a client
// opened (never a server started) and closed at once, libjack's complaints
// silenced. Only for the choice of library before anything else opens.
bool jackServerAnswers();
// Whether the libjack loaded now is PipeWire's. Opens nothing.
bool jackLibraryIsPipewires();

// The devices a stream plays to and hears from by default: those of the
// physical ports, never merely the library's device 0, which is whichever
// client the server lists first (under PipeWire as often another program
// as the sink). With no physical capture, the playback device: a duplex
// stream is then refused and the output opened alone.
unsigned int jackOutputDevice(const JackGraph& graph);
unsigned int jackInputDevice(const JackGraph& graph);

// Pure steps of the probe, for tests.
// The devices of a null-terminated list of full port names ("client:port"),
// `takesSound[i]` telling whether port i is an input port (one a stream
// plays to).
std::vector<JackDevice> jackDevices(const char* const* ports, const std::vector<bool>& takesSound);
// The index of the device whose name is `port`'s client (before its ':'),
// or -1.
int jackDeviceOfPort(const std::vector<JackDevice>& devices, const std::string& port);
// Whether a refused client is worth one more try: the server answered
// (so it runs) and failed to take the client in, as when its notification
// of a new client fails.
bool jackRefusalWorthRetry(unsigned int status);
// PIPEWIRE_LATENCY's value that asks PipeWire's JACK for the graph's own
// cycle: "QUANTUM/RATE"; empty when either is unknown.
std::string pipewireLatency(unsigned int quantum, unsigned int rate);
