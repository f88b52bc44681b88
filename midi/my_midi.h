// The MIDI input port: lists the MIDI sources, opens one and hands every
// incoming message to a callback on the library's input thread.
#pragma once

#include <rtmidi/RtMidi.h>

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
