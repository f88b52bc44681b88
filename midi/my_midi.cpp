#include "midi/my_midi.h"

#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

namespace {

const char* const kClientName = "RtMidi Input Client";
const char* const kPortName = "RtMidi Input";
constexpr unsigned int kQueueLimit = 100;

unsigned int firstRealSource(const std::vector<std::string>& names) {
  for (unsigned int i = 0; i < names.size(); ++i) {
    if (!isMidiThrough(names[i])) return i;
  }
  return 0;
}

[[noreturn]] void fail(const RtMidiError& error, RtMidiIn*& input) {
  error.printMessage();
  delete input;
  input = nullptr;
  std::exit(1);
}

// Collects what the library reports while a port is opened with no source
// at all: some back ends only warn there and leave a port with nothing
// behind it.
struct Report {
  bool any = false;
  RtMidiError::Type type = RtMidiError::UNSPECIFIED;
  std::string text;
};

void keepReport(RtMidiError::Type type, const std::string& text, void* data) {
  Report* report = static_cast<Report*>(data);
  report->any = true;
  report->type = type;
  report->text = text;
}

}  // namespace

MyMidi::MyMidi() : midiin(nullptr) {}

MyMidi::~MyMidi() { delete midiin; }

void MyMidi::start(RtMidiIn::RtMidiCallback callback, void* /*userData*/) {
  // The library's own choice gives up at the first back end that cannot be
  // opened (ALSA without a sequencer), so the back ends are tried here in
  // the library's order, keeping the first that offers a source.
  std::vector<RtMidi::Api> apis;
  RtMidi::getCompiledApi(apis);
  RtMidiError creationError("no MIDI back end", RtMidiError::UNSPECIFIED);
  bool anyCreated = false;
  unsigned int count = 0;
  for (RtMidi::Api api : apis) {
    RtMidiIn* candidate = nullptr;
    try {
      candidate = new RtMidiIn(api, kClientName, kQueueLimit);
    } catch (RtMidiError& error) {
      creationError = error;
      continue;
    }
    anyCreated = true;
    delete midiin;
    midiin = candidate;
    try {
      count = midiin->getPortCount();
    } catch (RtMidiError& error) {
      fail(error, midiin);
    }
    if (count > 0) break;
  }
  if (!anyCreated) fail(creationError, midiin);

  std::vector<std::string> names;
  try {
    for (unsigned int i = 0; i < count; ++i) {
      names.push_back(midiin->getPortName(i));
      std::cerr << names.back() << '\n';
    }
  } catch (RtMidiError& error) {
    fail(error, midiin);
  }

  Report report;
  if (names.empty()) midiin->setErrorCallback(keepReport, &report);
  try {
    midiin->openPort(firstRealSource(names), kPortName);
  } catch (RtMidiError& error) {
    fail(error, midiin);
  }
  if (names.empty()) {
    // Without a source the program has nothing to play from; end as a failed
    // open would, with the library's own words.
    fail(report.any ? RtMidiError(report.text, report.type)
                    : RtMidiError("MyMidi: no MIDI input source found", RtMidiError::NO_DEVICES_FOUND),
         midiin);
  }

  midiin->setCallback(callback, nullptr);
  midiin->ignoreTypes(false, false, false);
}
