#include "app/voices.h"

#include <stk/Stk.h>

#include <cstdlib>
#include <ctime>

#include "app/globals.h"
#include "app/growth_control.h"
#include "core/failure.h"
#include "sound/synthetizer.h"

CallbackGate voicesInUse;

namespace {
// The files the voices were made from, for making them again.
Synthetizer::SoundFiles voiceFiles;
}  // namespace

void makeVoices(const Synthetizer::SoundFiles& files, unsigned int rate) {
  voiceFiles = files;
  // Envelope times, the reverb's delays and the grains' timing are turned
  // into sample counts from this rate when a voice is made.
  stk::Stk::setSampleRate(rate);
  stk::Stk::setRawwavePath("rawwaves/");
  std::srand(static_cast<unsigned>(std::time(nullptr)));
  g_midiQ.init();
  for (int i = 0; i < kVoices; ++i) {
    g_synth[i] = new Synthetizer(voiceFiles);
    g_soundNote[i] = -1;
    g_soundChannel[i] = -1;
  }
}

void remakeVoices(unsigned int rate) {
  voicesInUse.shut();
  // The library's rate changes only while no voice runs: every voice alive
  // follows it, each its own way.
  stk::Stk::setSampleRate(rate);
  Synthetizer* old[kVoices];
  try {
    for (int i = 0; i < kVoices; ++i) {
      old[i] = g_synth[i];
      g_synth[i] = new Synthetizer(voiceFiles);
      g_soundNote[i] = -1;
      g_soundChannel[i] = -1;
    }
  } catch (const StartupError& error) {
    error.print();
    endOnFailure(error.status());
  }
  for (Synthetizer* voice : old) delete voice;
  releaseEveryNote();
  voicesInUse.reopen();
}
