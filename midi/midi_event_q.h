// First-in, first-out queue of note events. Taken events stay linked behind
// the read position, valid until the next add, so a caller may read the
// event it took without owning it.
#pragma once

#include "midi/midi_event.h"

class MidiEventQ {
 public:
  MidiEventQ() = default;
  ~MidiEventQ();
  MidiEventQ(const MidiEventQ&) = delete;
  MidiEventQ& operator=(const MidiEventQ&) = delete;

  void init();
  void addMidiEvent(int pitch, int velocity);
  MidiEvent* getNextMidiEvent();
  void print() const;

 private:
  void releaseChain();

  MidiEvent* head = nullptr;  // newest event of the chain
  MidiEvent* tail = nullptr;  // oldest event not yet taken
};
