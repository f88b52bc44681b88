// arbor_midi_send: offers a JACK MIDI source and plays a script into it.
//
//   arbor_midi_send [--client NAME] [--port NAME] [--wait-connected SECONDS] [SCRIPT]
//
// The script (see midi_script.h) is read from the file SCRIPT, or from the
// standard input, and each line is played as soon as it is read, so another
// program can drive the sender through a pipe. The source is a virtual port:
// a program that opens it as its MIDI input connects to it by itself.
// --wait-connected holds the script back until something listens.

#include <jack/jack.h>
#include <rtmidi/RtMidi.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "tools/midi_sender/flood.h"
#include "tools/midi_sender/midi_script.h"

namespace {

struct Options {
  std::string client = "arbor_midi_send";
  std::string port = "out";
  double waitConnected = -1.0;  // negative: do not wait
  std::string script;           // empty: standard input
};

[[noreturn]] void usage() {
  std::cerr << "usage: arbor_midi_send [--client NAME] [--port NAME] "
               "[--wait-connected SECONDS] [SCRIPT]"
            << std::endl;
  std::exit(1);
}

Options parseOptions(int argc, char** argv) {
  Options options;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    bool hasValue = i + 1 < argc;
    if (arg == "--client" && hasValue) {
      options.client = argv[++i];
    } else if (arg == "--port" && hasValue) {
      options.port = argv[++i];
    } else if (arg == "--wait-connected" && hasValue) {
      char* end = nullptr;
      options.waitConnected = std::strtod(argv[++i], &end);
      if (*end != '\0' || options.waitConnected < 0.0) usage();
    } else if (!arg.empty() && arg[0] != '-' && options.script.empty()) {
      options.script = arg;
    } else {
      usage();
    }
  }
  return options;
}

// Polls the JACK graph until the sender's port has a connection.
bool waitConnected(const std::string& portName, double seconds) {
  jack_client_t* probe = jack_client_open("arbor_midi_send_probe", JackNoStartServer, nullptr);
  if (probe == nullptr) return false;
  bool connected = false;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (!connected) {
    jack_port_t* port = jack_port_by_name(probe, portName.c_str());
    connected = port != nullptr && jack_port_connected(port) > 0;
    if (connected || std::chrono::steady_clock::now() >= deadline) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  jack_client_close(probe);
  return connected;
}

// Plays rate × seconds flood messages, each at its own moment, so a late
// message is followed by the next ones at once and the rate holds on
// average. False if the library refused a message.
bool playFlood(RtMidiOut& out, FloodGenerator& flood, const ScriptStep& step) {
  using Clock = std::chrono::steady_clock;
  const long long count = std::llround(step.rate * step.seconds);
  const Clock::time_point start = Clock::now();
  for (long long k = 0; k < count; ++k) {
    std::this_thread::sleep_until(
        start + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(k / step.rate)));
    std::vector<unsigned char> bytes = flood.next();
    try {
      out.sendMessage(&bytes);
    } catch (RtMidiError& error) {
      error.printMessage();
      return false;
    }
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  Options options = parseOptions(argc, argv);

  std::ifstream file;
  if (!options.script.empty()) {
    file.open(options.script);
    if (!file) {
      std::cerr << "arbor_midi_send: cannot read " << options.script << std::endl;
      return 1;
    }
  }
  std::istream& script = options.script.empty() ? std::cin : file;

  std::unique_ptr<RtMidiOut> out;
  try {
    out.reset(new RtMidiOut(RtMidi::UNIX_JACK, options.client));
    out->openVirtualPort(options.port);
  } catch (RtMidiError& error) {
    error.printMessage();
    return 1;
  }

  if (options.waitConnected >= 0.0 &&
      !waitConnected(options.client + ":" + options.port, options.waitConnected)) {
    std::cerr << "arbor_midi_send: nothing connected to " << options.client << ":"
              << options.port << std::endl;
    return 1;
  }

  FloodGenerator flood;
  std::string line;
  int lineNumber = 0;
  while (std::getline(script, line)) {
    ++lineNumber;
    ScriptStep step;
    std::string error;
    if (!parseScriptLine(line, step, error)) {
      std::cerr << "arbor_midi_send: line " << lineNumber << ": " << error << std::endl;
      return 1;
    }
    if (step.kind == ScriptStep::kWait) {
      std::this_thread::sleep_for(std::chrono::duration<double>(step.seconds));
    } else if (step.kind == ScriptStep::kFlood) {
      if (step.hasSeed) flood.reseed(step.seed);
      if (!playFlood(*out, flood, step)) return 1;
    } else if (step.kind == ScriptStep::kSend) {
      try {
        out->sendMessage(&step.bytes);
      } catch (RtMidiError& error) {
        error.printMessage();
        return 1;
      }
    }
  }
  // The library hands messages to JACK in its process cycle; give the last
  // ones a few cycles to leave before the port goes.
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  return 0;
}
