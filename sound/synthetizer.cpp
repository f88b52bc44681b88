#include "sound/synthetizer.h"

#include <stk/Stk.h>

#include <cstdlib>

#include "core/failure.h"
#include "sound/wav_check.h"


const Synthetizer::SoundFiles& Synthetizer::workingDirectoryFiles() {
  static const SoundFiles files = {std::string("./") + kSoundFileNames[0], std::string("./") + kSoundFileNames[1],
                                   std::string("./") + kSoundFileNames[2]};
  return files;
}

Synthetizer::Synthetizer(const SoundFiles& files) : reverb(5.0) {
  sine.setFrequency(220.0);
  subSine.setFrequency(55.0);
  saw.setFrequency(55.0);
  saw.setHarmonics(1);

  env.setAllTimes(0.09, 0.1, 0.9, kReleaseTime);
  grainEnv.setAllTimes(0.09, 0.1, 0.9, 0.1);
  cutStep = 1.0 / (kCutTime * stk::Stk::sampleRate());

  for (ResampledGranulate*& g : grani) {
    g = new ResampledGranulate;
    g->setRandomFactor(kGrainRandomness);
    setGrainTimings(*g);
    g->setVoices(kGrainVoices);
  }

  try {
    openSoundFiles(files);
  } catch (...) {
    // No destructor runs for a voice that was never made.
    for (ResampledGranulate* g : grani) delete g;
    throw;
  }
  currType = 0;
}

void Synthetizer::openSoundFiles(const SoundFiles& files) {
  // The library's own message is the report of a missing or unreadable file.
  stk::Stk::printErrors(true);
  stk::Stk::showWarnings(true);
  for (int slot = 0; slot < 3; ++slot) {
    const char* path = files[slot].c_str();
    const SoundFileCheck check = checkSoundFile(path);
    if (check.verdict != SoundFileCheck::kPasses)
      throw StartupError(soundFileRefusal(path, check) + "\n");
    try {
      // Made at one rate, played at the stream's.
      grani[slot]->openResampled(path);
    } catch (const stk::StkError&) {
      // The library has printed its message: nothing more to say.
      throw StartupError("");
    }
  }
}

Synthetizer::~Synthetizer() {
  for (ResampledGranulate* g : grani) delete g;
}

void Synthetizer::noteOn(float frequency, float amplitude) {
  // The library would print a warning from the audio thread for these.
  if (!(frequency > 0.0f) || !(amplitude >= 0.0f)) return;
  if (noteRing.push(NoteCommand{NoteCommand::kOn, frequency, amplitude})) cutLast = false;
}

void Synthetizer::noteOff() {
  if (noteRing.push(NoteCommand{NoteCommand::kOff, 0.0f, 0.0f})) cutLast = false;
}

void Synthetizer::cut() {
  if (cutLast) return;
  cutLast = noteRing.push(NoteCommand{NoteCommand::kCut, 0.0f, 0.0f});
}

void Synthetizer::setHarmonics() {
  pendingHarmonics.store(std::rand() % 10, std::memory_order_release);
}

void Synthetizer::updateGrani(int treeType) {
  // A slot outside the three granulators would make tick read past grani.
  if (treeType < 0 || treeType > 2) return;
  const int r = std::rand() % 10;
  const bool keyOn = r >= 8;
  const double level = treeType == 0 ? 0.6 : 0.04;
  grainRing.push(GrainCommand{treeType, keyOn, level});
}

void Synthetizer::applyWaitingCommands() {
  NoteCommand n;
  while (noteRing.pop(n)) {
    switch (n.kind) {
      case NoteCommand::kOn:
        sine.setFrequency(n.frequency);
        subSine.setFrequency(n.frequency / 4);
        saw.setFrequency(n.frequency / 2);
        env.setAttackTarget(n.amplitude);
        // A cut shortened the release; every note ends as a note does.
        env.setReleaseTime(kReleaseTime);
        env.keyOn();
        sinceNoteOn = 0;
        noteOffHeld = false;
        tunedSine = n.frequency;
        tunedSubSine = n.frequency / 4;
        tunedSaw = n.frequency / 2;
        attackTarget = n.amplitude;
        break;
      case NoteCommand::kOff:
        if (sinceNoteOn < shortestNote)
          noteOffHeld = true;
        else
          env.keyOff();
        break;
      case NoteCommand::kCut:
        // The envelope's release is taken from its present level: at half
        // the fade's time it has ended, so nothing is left to enter the
        // reverb once the fade empties it.
        env.setReleaseTime(kCutTime / 2);
        env.keyOff();
        noteOffHeld = false;
        cutStage = kFadingOut;
        break;
    }
  }

  GrainCommand g;
  while (grainRing.pop(g)) {
    currType = g.treeType;
    if (g.keyOn) {
      grainEnv.setTarget(g.level);
      grainEnv.keyOn();
    } else {
      grainEnv.keyOff();
    }
  }
}

void Synthetizer::startBlock(unsigned frames) {
  shortestNote = frames;
  if (pendingHarmonics.load(std::memory_order_relaxed) >= 0) {
    const int h = pendingHarmonics.exchange(-1, std::memory_order_acquire);
    if (h >= 0) saw.setHarmonics(static_cast<unsigned int>(h));
  }
}

void Synthetizer::releaseHeldNoteOff() {
  if (noteOffHeld && sinceNoteOn >= shortestNote) {
    env.keyOff();
    noteOffHeld = false;
  }
}

double Synthetizer::tick() {
  applyWaitingCommands();
  releaseHeldNoteOff();
  if (sinceNoteOn != ~0u) ++sinceNoteOn;

  const double e = env.tick();
  const double a = sine.tick();
  const double b = subSine.tick();
  const double s = saw.tick();
  const double tonal = (a + b + s) / 3.0;
  const double ge = grainEnv.tick();
  const double g = grani[currType]->tick(0);
  const double dry = (ge * g + tonal) * e;
  const double out = reverb.tick(dry, 0);
  return cutStage == kNotCut ? out : out * cutGainStep();
}

double Synthetizer::cutGainStep() {
  const double gain = cutGain;
  if (cutStage == kFadingOut) {
    cutGain -= cutStep;
    if (cutGain <= 0.0) {
      // Faded to nothing: the tail can go without a click.
      cutGain = 0.0;
      reverb.emptyTail();
      cutStage = kFadingIn;
    }
  } else {
    cutGain += cutStep;
    if (cutGain >= 1.0) {
      cutGain = 1.0;
      cutStage = kNotCut;
    }
  }
  return gain;
}
