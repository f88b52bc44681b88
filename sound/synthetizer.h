// One voice of the eight-voice synthesizer: two sines and a one-harmonic
// sawtooth tuned from the note, a granular layer chosen by tree type, a
// note envelope and a reverb.
//
// Three threads drive a voice: noteOn/noteOff come from the MIDI thread,
// updateGrani from the growth thread, tick from the audio thread. The
// generators belong to the audio thread alone; each control call becomes a
// command in a ring of its own producer, and tick applies the waiting
// commands before it renders. So tick never waits, locks or allocates, and
// a noteOn followed by a noteOff before the next tick still ends released.
// Each ring has one producer: noteOn/noteOff must come from one thread at a
// time, and so must updateGrani. A full ring (64 commands waiting, which
// the audio thread drains every sample) refuses the new command.
#pragma once

#include <atomic>
#include <cstdint>

#include <stk/ADSR.h>
#include <stk/BlitSaw.h>
#include <stk/Granulate.h>
#include <stk/JCRev.h>
#include <stk/SineWave.h>

#include "core/command_ring.h"

class Synthetizer {
 public:
  static constexpr std::uint32_t kRingSize = 64;

  // Loads "./fill.wav", "./clockwork.wav" and "./whine.wav". The first that
  // cannot be read throws a StartupError (core/failure.h), status 1: with
  // the line that refuses it, or with none after the library's own message.
  Synthetizer();
  ~Synthetizer();
  Synthetizer(const Synthetizer&) = delete;
  Synthetizer& operator=(const Synthetizer&) = delete;

  void noteOn(float frequency, float amplitude);
  void noteOff();
  void setHarmonics();
  void updateGrani(int treeType);
  double tick();

  // What the audio side has applied so far; read on the thread that ticks.
  double sineFrequency() const { return tunedSine; }
  double subSineFrequency() const { return tunedSubSine; }
  double sawFrequency() const { return tunedSaw; }
  double noteAmplitude() const { return attackTarget; }
  int noteEnvelopeState() const { return env.getState(); }
  double noteEnvelopeLevel() const { return env.lastOut(); }
  int grainEnvelopeState() const { return grainEnv.getState(); }
  double grainEnvelopeLevel() const { return grainEnv.lastOut(); }
  int currentType() const { return currType; }
  double granulatorLastOut(int slot) const { return grani[slot]->lastOut(0); }

 private:
  struct NoteCommand {
    bool on;  // false: release
    float frequency;
    float amplitude;
  };
  struct GrainCommand {
    int treeType;
    bool keyOn;  // false: release the grain envelope
    double level;
  };

  void openSoundFiles();
  void applyWaitingCommands();

  stk::SineWave sine;
  stk::SineWave subSine;
  stk::BlitSaw saw;
  stk::ADSR env;
  stk::ADSR grainEnv;
  stk::JCRev reverb;
  stk::Granulate* grani[3];
  int currType;

  CommandRing<NoteCommand, kRingSize> noteRing;    // from the MIDI thread
  CommandRing<GrainCommand, kRingSize> grainRing;  // from the growth thread
  std::atomic<int> pendingHarmonics{-1};           // -1: none waiting

  double tunedSine = 220.0;
  double tunedSubSine = 55.0;
  double tunedSaw = 55.0;
  double attackTarget = 0.0;
};
