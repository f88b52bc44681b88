// The MIDI input port: lists the MIDI sources, opens one and hands every
// incoming message to a callback on the library's input thread.
#pragma once

#include <rtmidi/RtMidi.h>

#include <string>

// Ports that only echo what other programs send ("Midi Through" under
// ALSA); a keyboard is never one, so they are passed over.
inline bool isMidiThrough(const std::string& name) { return name.rfind("Midi Through", 0) == 0; }

class MyMidi {
 public:
  MyMidi();
  ~MyMidi();
  MyMidi(const MyMidi&) = delete;
  MyMidi& operator=(const MyMidi&) = delete;

  // Returns only with the port open and the callback registered; any library
  // error ends the process with status 1 after the library's message. The
  // callback always receives a null user-data pointer.
  void start(RtMidiIn::RtMidiCallback callback, void* userData);

 private:
  RtMidiIn* midiin;
};
