#include "midi/midi_event_q.h"

#include <cstdio>

MidiEventQ::~MidiEventQ() { releaseChain(); }

void MidiEventQ::init() {
  head = nullptr;
  tail = nullptr;
}

void MidiEventQ::releaseChain() {
  while (head != nullptr) {
    MidiEvent* e = head;
    head = head->getNext();
    delete e;
  }
  tail = nullptr;
}

void MidiEventQ::addMidiEvent(int pitch, int velocity) {
  MidiEvent* e = new MidiEvent;
  e->init(pitch, velocity);
  if (head != nullptr && tail != nullptr) {
    e->addNext(head);
    head->addPrev(e);
    head = e;
    return;
  }
  // Empty or drained: every event of an old chain has been taken and nothing
  // refers to it any more, so it goes now instead of growing with each note.
  releaseChain();
  head = e;
  tail = e;
}

MidiEvent* MidiEventQ::getNextMidiEvent() {
  if (tail == nullptr) return nullptr;
  MidiEvent* taken = tail;
  tail = tail->getPrev();
  return taken;
}

void MidiEventQ::print() const {
  int n = 0;
  for (MidiEvent* e = head; e != nullptr && e != tail; e = e->getNext()) {
    std::fprintf(stderr, "%d pitch: %d velocity: %d\n", n++, e->getPitch(), e->getVelocity());
  }
}
