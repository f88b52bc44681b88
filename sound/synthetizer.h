// One voice of the eight-voice synthesizer: two sines and a one-harmonic
// sawtooth tuned from the note, a granular layer chosen by tree type, a
// note envelope and a reverb.
//
// Three threads drive a voice: noteOn/noteOff come from the MIDI thread,
// updateGrani from the growth thread, startBlock and tick from the audio
// thread. The generators belong to the audio thread alone; each control call
// becomes a command in a ring of its own producer, and tick applies the
// waiting commands before it renders (a setHarmonics waits for startBlock).
// So tick never waits, locks or allocates, and a noteOn followed by a
// noteOff before the next tick still ends released.
// Each ring has one producer: noteOn/noteOff/cut must come from one thread at
// a time, and so must updateGrani. A full ring (64 commands waiting, which
// the audio thread drains every sample) refuses the new command.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <string>

#include <stk/ADSR.h>
#include <stk/BlitSaw.h>
#include <stk/Granulate.h>
#include <stk/JCRev.h>
#include <stk/SineWave.h>

#include "core/command_ring.h"
#include "sound/rate_true_reverb.h"
#include "sound/resampled_granulate.h"

class Synthetizer {
 public:
  static constexpr std::uint32_t kRingSize = 64;

  // The granular layers' files of tree types 0, 1 and 2, as they are opened.
  using SoundFiles = std::array<std::string, 3>;
  // Their names, in that order: what the build makes (tools/make_assets)
  // and every place the piece looks in holds (app/piece_files.h).
  static constexpr const char* kSoundFileNames[3] = {"fill.wav", "clockwork.wav", "whine.wav"};
  // The three names in the working directory ("./fill.wav" and so on).
  static const SoundFiles& workingDirectoryFiles();

  // Loads the three files. The first that cannot be read throws a
  // StartupError (core/failure.h), status 1: with the line that refuses
  // it, or with none after the library's own message.
  explicit Synthetizer(const SoundFiles& files = workingDirectoryFiles());
  ~Synthetizer();
  Synthetizer(const Synthetizer&) = delete;
  Synthetizer& operator=(const Synthetizer&) = delete;

  // The granular layers' grains: ten voices of 400 ms grains, half of each
  // a ramp in and out, 50 ms of silence between a voice's grains, each
  // starting 10 ms on from the one before and the file read a hundred times
  // slower than it plays: a slow texture of the file rather than the file
  // played. The timings vary at random by up to a fifth, so that the ten
  // voices do not fall into step.
  static constexpr double kGrainRandomness = 0.2;
  static constexpr unsigned kGrainVoices = 10;
  // The stretch and the grain timings above, set on a granulator.
  static void setGrainTimings(stk::Granulate& granulator) {
    granulator.setStretch(100);
    granulator.setGrainParameters(400, 50, 10, 50);
  }

  // Seconds the note envelope takes to fall from its held level to zero.
  static constexpr double kReleaseTime = 0.1;
  // Seconds over which cut fades the voice's output: short enough to be
  // heard as silence at once, long enough not to click.
  static constexpr double kCutTime = 0.005;

  void noteOn(float frequency, float amplitude);
  void noteOff();
  // Silence now: the voice's output, reverb included, fades out over
  // kCutTime; then the reverb is emptied, so no tail is left, and the output
  // comes back up over kCutTime for whatever is played next. The note
  // envelope ends in the same time. Applied on the audio thread, which
  // clears the reverb without allocating. A cut right after a cut adds
  // nothing and takes no room in the ring, however many come.
  void cut();
  // A new count of harmonics for the sawtooth, drawn at random (0 to 9),
  // heard from the start of the next block: a change of timbre needs no
  // finer timing, and no sample between pays for looking.
  void setHarmonics();
  void updateGrani(int treeType);
  // The audio thread's, before it ticks a block of `frames` samples:
  // applies a waiting setHarmonics, and holds each note-off until `frames`
  // samples after its note-on. A note struck and let go within one period
  // (a drum hit of a few milliseconds, both messages waiting for the same
  // buffer) would otherwise be released before its first sample and never
  // heard; held one period it sounds as a note of one period. Never
  // called, as made: every note-off at once.
  void startBlock(unsigned frames);
  double tick();

  // What the audio side has applied so far; read on the thread that ticks.
  double sineFrequency() const { return tunedSine; }
  double subSineFrequency() const { return tunedSubSine; }
  double sawFrequency() const { return tunedSaw; }
  double noteAmplitude() const { return attackTarget; }
  int noteEnvelopeState() const { return env.getState(); }
  // A note-off that waits for its note's first period to have played.
  bool noteOffWaiting() const { return noteOffHeld; }
  double noteEnvelopeLevel() const { return env.lastOut(); }
  int grainEnvelopeState() const { return grainEnv.getState(); }
  double grainEnvelopeLevel() const { return grainEnv.lastOut(); }
  int currentType() const { return currType; }
  bool isCut() const { return cutStage != kNotCut; }
  double granulatorLastOut(int slot) const { return grani[slot]->lastOut(0); }

 private:
  struct NoteCommand {
    enum Kind { kOn, kOff, kCut };
    Kind kind;
    float frequency;  // kOn only
    float amplitude;
  };
  enum CutStage { kNotCut, kFadingOut, kFadingIn };
  struct GrainCommand {
    int treeType;
    bool keyOn;  // false: release the grain envelope
    double level;
  };

  void openSoundFiles(const SoundFiles& files);
  void applyWaitingCommands();
  void releaseHeldNoteOff();
  double cutGainStep();

  stk::SineWave sine;
  stk::SineWave subSine;
  stk::BlitSaw saw;
  stk::ADSR env;
  stk::ADSR grainEnv;
  RateTrueReverb reverb;
  ResampledGranulate* grani[3];
  int currType;

  CommandRing<NoteCommand, kRingSize> noteRing;    // from the MIDI thread
  CommandRing<GrainCommand, kRingSize> grainRing;  // from the growth thread
  std::atomic<int> pendingHarmonics{-1};           // -1: none waiting
  bool cutLast = false;  // the note ring's producer's own: its last command was a cut

  // The shortest note, on the audio thread: samples since the last
  // note-on (saturating), and a note-off that waits for shortestNote.
  unsigned shortestNote = 0;
  unsigned sinceNoteOn = ~0u;
  bool noteOffHeld = false;

  double tunedSine = 220.0;
  double tunedSubSine = 55.0;
  double tunedSaw = 55.0;
  double attackTarget = 0.0;

  // The cut's fade, on the audio thread: the gain on the output and how
  // much it moves each sample.
  CutStage cutStage = kNotCut;
  double cutGain = 1.0;
  double cutStep = 0.0;
};
