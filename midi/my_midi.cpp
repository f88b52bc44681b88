#include "midi/my_midi.h"

#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

#include "core/failure.h"

namespace {

const char* const kClientName = "RtMidi Input Client";
const char* const kPortName = "RtMidi Input";
const char* const kListerName = "ARBORVANCE sources";
constexpr unsigned int kQueueLimit = 100;
// After the library's words for no source at all: the two ways on.
const char* const kNoSourceLine =
    "arborvance: no MIDI source: start arborvance-demo to play the built-in phrase, or start the piece "
    "with --wait-for-midi to wait for a keyboard\n";

// The library's error, in the words and the layout its printMessage gives
// it, once its input is let go of.
[[noreturn]] void fail(const RtMidiError& error, RtMidiIn*& input) {
  delete input;
  input = nullptr;
  throw StartupError("\n" + error.getMessage() + "\n\n");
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

// Listing and reopening go on while the piece plays: the library's
// warnings there (a source gone between listing and opening) are answered
// by the result, not printed.
void quiet(RtMidiError::Type, const std::string&, void*) {}

std::vector<std::string> portNames(RtMidiIn& in) {
  std::vector<std::string> names;
  const unsigned int count = in.getPortCount();
  for (unsigned int i = 0; i < count; ++i) names.push_back(in.getPortName(i));
  return names;
}

}  // namespace

MyMidi::MyMidi() : midiin(nullptr), callback(nullptr), callbackData(nullptr) {}

MyMidi::~MyMidi() { delete midiin; }

bool MyMidi::start(RtMidiIn::RtMidiCallback midiCallback, void* userData, const std::string& wanted,
                   bool mayWait) {
  callback = midiCallback;
  callbackData = userData;
  if (!wanted.empty()) return startMatching(wanted, mayWait);

  // The library's own choice gives up at the first back end that cannot be
  // opened (ALSA without a sequencer), so the back ends are asked here in
  // the library's order, until one offers a source that is not a Midi
  // Through port; the source rule then chooses among what they list.
  std::vector<RtMidi::Api> apis;
  RtMidi::getCompiledApi(apis);
  RtMidiError creationError("no MIDI back end", RtMidiError::UNSPECIFIED);
  std::vector<BackEndSources> listing;
  std::vector<RtMidiIn*> inputs;  // one per entry of listing
  std::vector<RtMidi::Api> listed;
  auto letGo = [&inputs](RtMidiIn* kept) {
    for (RtMidiIn* in : inputs)
      if (in != kept) delete in;
    inputs.clear();
  };
  for (RtMidi::Api api : apis) {
    RtMidiIn* candidate = nullptr;
    try {
      candidate = new RtMidiIn(api, kClientName, kQueueLimit);
    } catch (RtMidiError& error) {
      creationError = error;
      continue;
    }
    inputs.push_back(candidate);
    listed.push_back(api);
    listing.push_back(BackEndSources{RtMidi::getApiName(api), {}});
    try {
      listing.back().names = portNames(*candidate);
    } catch (RtMidiError& error) {
      letGo(nullptr);
      fail(error, midiin);
    }
    if (chooseRealSource({listing.back()}, "").found()) break;
  }
  if (inputs.empty()) {
    if (mayWait) {
      std::cerr << "arborvance: no MIDI back end opens yet (" << creationError.getMessage()
                << "): waiting for a source" << std::endl;
      return false;
    }
    fail(creationError, midiin);
  }

  const SourcePlace place = chooseSource(listing, "");
  // With no source at all, the last back end asked speaks for the failure.
  const std::size_t chosen = place.found() ? static_cast<std::size_t>(place.backEnd) : inputs.size() - 1;
  midiin = inputs[chosen];
  letGo(midiin);
  const std::vector<std::string>& names = listing[chosen].names;
  for (const std::string& name : names) std::cerr << name << '\n';
  if (names.empty() && mayWait) {
    delete midiin;
    midiin = nullptr;
    std::cerr << "arborvance: no MIDI source yet: waiting for one" << std::endl;
    return false;
  }

  Report report;
  if (names.empty()) midiin->setErrorCallback(keepReport, &report);
  const unsigned int index = place.found() ? static_cast<unsigned int>(place.index) : 0;
  try {
    midiin->openPort(index, kPortName);
  } catch (RtMidiError& error) {
    fail(error, midiin);
  }
  if (names.empty()) {
    // Without a source the program has nothing to play from; end as a failed
    // open would, with the library's own words, then the piece's.
    const std::string words = report.any ? report.text : "MyMidi: no MIDI input source found";
    delete midiin;
    midiin = nullptr;
    throw StartupError("\n" + words + "\n\n" + kNoSourceLine);
  }
  listen(index, names[index], listed[chosen]);
  return true;
}

bool MyMidi::startMatching(const std::string& wanted, bool mayWait) {
  MidiSourceLister lister;
  const std::vector<BackEndSources> listing = lister.list();
  for (const BackEndSources& b : listing)
    for (const std::string& name : b.names) std::cerr << name << '\n';
  const SourcePlace place = chooseSource(listing, wanted);
  if (place.found()) {
    const BackEndSources& b = listing[place.backEnd];
    if (open(b.backEnd, b.names[place.index])) return true;
  }
  const std::string noMatch = "arborvance: no MIDI source matches \"" + wanted +
                              "\"; the sources are: " + joinSourceNames(listing) + "\n";
  if (!mayWait) throw StartupError(noMatch);
  std::cerr << noMatch << "arborvance: waiting for a source that matches \"" << wanted << "\""
            << std::endl;
  return false;
}

bool MyMidi::open(const std::string& backEndWanted, const std::string& name) {
  close();
  const RtMidi::Api api = RtMidi::getCompiledApiByName(backEndWanted);
  if (api == RtMidi::UNSPECIFIED) return false;
  try {
    midiin = new RtMidiIn(api, kClientName, kQueueLimit);
    midiin->setErrorCallback(quiet, nullptr);
    const std::vector<std::string> names = portNames(*midiin);
    for (unsigned int i = 0; i < names.size(); ++i) {
      if (names[i] != name) continue;
      midiin->openPort(i, kPortName);
      // A source that went between listing and opening leaves the port
      // unconnected, with only a warning.
      if (!midiin->isPortOpen()) break;
      listen(i, name, api);
      return true;
    }
  } catch (RtMidiError&) {
    // Not there, or refused: the caller tries again later.
  }
  close();
  return false;
}

void MyMidi::listen(unsigned int /*index*/, const std::string& name, RtMidi::Api api) {
  midiin->setCallback(callback, callbackData);
  midiin->ignoreTypes(false, false, false);
  source = name;
  backEnd = RtMidi::getApiName(api);
}

void MyMidi::close() {
  delete midiin;
  midiin = nullptr;
  source.clear();
  backEnd.clear();
}

MidiSourceLister::~MidiSourceLister() { reset(); }

void MidiSourceLister::reset() {
  for (Input& input : inputs) delete input.in;
  inputs.clear();
}

std::vector<BackEndSources> MidiSourceLister::list(std::vector<std::string>* unavailable) {
  if (inputs.empty()) {
    std::vector<RtMidi::Api> apis;
    RtMidi::getCompiledApi(apis);
    for (RtMidi::Api api : apis) inputs.push_back(Input{api, nullptr, false});
  }
  std::vector<BackEndSources> listing;
  for (Input& input : inputs) {
    if (input.refused) continue;
    const std::string name = RtMidi::getApiName(input.api);
    try {
      if (input.in == nullptr) {
        input.in = new RtMidiIn(input.api, kListerName, kQueueLimit);
        input.in->setErrorCallback(quiet, nullptr);
      }
      listing.push_back(BackEndSources{name, portNames(*input.in)});
    } catch (RtMidiError& error) {
      delete input.in;
      input.in = nullptr;
      input.refused = true;
      if (unavailable != nullptr) unavailable->push_back(name + ": " + error.getMessage());
    }
  }
  return listing;
}
