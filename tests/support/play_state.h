// The shared state of a performance as start-up leaves it before the first
// MIDI message: no note held, no pedal down, no active sensing seen, voice 0
// next, no growth level, no growth, and nothing queued. Voices and trees are
// left as they are.
#pragma once

#include "app/globals.h"
#include "app/growth_control.h"

inline void resetPlayState() {
  for (int v = 0; v < kVoices; ++v) {
    g_soundNote[v] = -1;
    g_soundChannel[v] = -1;
    g_pedalHeld[v] = false;
  }
  forgetControllers();
  g_currSound = 0;
  setListenChannel(0);
  g_keepGrowing = g_keepGrowing1 = g_keepGrowing2 = false;
  g_growth = 0.0f;
  g_fastgrowth = 0.0f;
  while (g_midiQ.getNextMidiEvent() != nullptr) {
  }
}
