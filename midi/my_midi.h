// The MIDI input port: lists the MIDI sources, opens one and hands every
// incoming message to a callback on the library's input thread.
//
// Start-up opens it on the main thread; from then on only the source
// watcher (midi/source_watcher.h) closes and opens it again, on its own
// thread. Closing returns once the library can call the callback no more:
// its input thread is joined, or its JACK client closed.
#pragma once

#include <rtmidi/RtMidi.h>

#include <string>
#include <vector>

#include "midi/source_choice.h"

class MyMidi {
 public:
  MyMidi();
  ~MyMidi();
  MyMidi(const MyMidi&) = delete;
  MyMidi& operator=(const MyMidi&) = delete;

  // The source chooseSource (midi/source_choice.h) picks: with `wanted`
  // empty the first real source, or a lone Midi Through port; otherwise the
  // first whose name contains `wanted` in any case. Returns true with the
  // port open and the callback registered. No match throws a StartupError
  // (core/failure.h) with one line naming `wanted` and the sources there
  // are; any library error throws one with the library's message; both
  // status 1. With `mayWait`, no source (or no match) returns false
  // instead, with nothing open. The callback receives `userData`, from
  // this port and from every one open() opens later.
  bool start(RtMidiIn::RtMidiCallback callback, void* userData, const std::string& wanted = "",
             bool mayWait = false);

  // Opens the source named exactly `name` on the back end `backEnd` (the
  // library's name for it), with the callback start was given. False, with
  // nothing open, when it is not there or the library refuses.
  bool open(const std::string& backEnd, const std::string& name);
  // Closes the port and lets go of the library's input; harmless when
  // nothing is open.
  void close();

  bool isOpen() const { return midiin != nullptr && !source.empty(); }
  // The opened source and its back end, or empty.
  const std::string& sourceName() const { return source; }
  const std::string& backEndName() const { return backEnd; }

 private:
  bool startMatching(const std::string& wanted, bool mayWait);
  void listen(unsigned int index, const std::string& name, RtMidi::Api api);

  RtMidiIn* midiin;
  RtMidiIn::RtMidiCallback callback;
  void* callbackData;
  std::string source;
  std::string backEnd;
};

// The sources of every back end of the library that opens, in the
// library's order, through inputs of its own kept from one listing to the
// next: a JACK input asks for its server again at every listing until one
// answers. An input whose server went away lists nothing for good; reset
// lets go of it. Used by one thread at a time.
class MidiSourceLister {
 public:
  MidiSourceLister() = default;
  ~MidiSourceLister();
  MidiSourceLister(const MidiSourceLister&) = delete;
  MidiSourceLister& operator=(const MidiSourceLister&) = delete;

  // `unavailable` (if given) receives one "back end: library message" per
  // back end that cannot be opened. A back end that could not be opened is
  // not asked again until reset: ALSA's library prints its own complaint
  // on every attempt.
  std::vector<BackEndSources> list(std::vector<std::string>* unavailable = nullptr);
  // Lets go of every input; the next listing makes them again.
  void reset();

 private:
  struct Input {
    RtMidi::Api api;
    RtMidiIn* in;
    bool refused;  // could not be made: not asked again until reset
  };
  std::vector<Input> inputs;
};
