// One note event (pitch, velocity), linked into the chain of MidiEventQ.
#pragma once

class MidiEvent {
 public:
  MidiEvent() = default;
  ~MidiEvent() = default;  // releases this event alone, never its neighbours

  void init(int pitch, int velocity);
  int getPitch() const { return pitch; }
  int getVelocity() const { return velocity; }
  MidiEvent* getNext() const { return next; }
  MidiEvent* getPrev() const { return prev; }
  void addNext(MidiEvent* e) { next = e; }
  void addPrev(MidiEvent* e) { prev = e; }

 private:
  int pitch = 0;
  int velocity = 0;
  MidiEvent* next = nullptr;  // the neighbouring older event
  MidiEvent* prev = nullptr;  // the neighbouring newer event
};
