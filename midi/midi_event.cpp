/*
 * Sets a note event's values and clears its links, so it must run before linking.
 */
#include "midi/midi_event.h"

void MidiEvent::init(int p, int v) {
  pitch = p;
  velocity = v;
  next = nullptr;
  prev = nullptr;
}
