#include "app/growth_control.h"

#include <atomic>
#include <cmath>
#include <cstddef>
#include <cstdio>

#include "app/globals.h"
#include "app/voices.h"
#include "core/callback_gate.h"
#include "core/clock.h"
#include "midi/midi_event.h"
#include "sound/synthetizer.h"
#include "tree/tree.h"

namespace {

// The channel the notes are read on, 0 to 15, or kAllChannels.
std::atomic<int> listenChannel{0};

// The note status of a byte, 0x90 or 0x80, when it is a note-on or note-off
// of the channel listened to; 0 for every other byte.
unsigned char noteStatus(unsigned char byte) {
  const int channel = listenChannel.load(std::memory_order_relaxed);
  if (channel != kAllChannels && (byte & 0x0F) != channel) return 0;
  const unsigned char kind = byte & 0xF0;
  return kind == 0x90 || kind == 0x80 ? kind : 0;
}

// Bytes below 0x80 carry data; anything else starts a message of its own.
bool isData(unsigned char byte) { return byte < 0x80; }

// Starts voice g_currSound on the oldest waiting event, if there is one, and
// moves g_currSound on.
void soundNextEvent() {
  MidiEvent* e = g_midiQ.getNextMidiEvent();
  if (e == nullptr) return;
  const float frequency = static_cast<float>(440.0 * std::pow(2.0, (e->getPitch() - 69) / 12.0));
  const float amplitude = static_cast<float>(e->getVelocity()) / 128.0f;
  int voice = g_currSound.load();
  g_synth[voice]->noteOn(frequency, amplitude);
  ++voice;
  if (voice > 7) voice = 0;
  g_currSound = voice;
}

void scanNotes(const std::vector<unsigned char>& bytes) {
  const std::size_t n = bytes.size();
  for (std::size_t i = 0; i < n; ++i) {
    const unsigned char status = noteStatus(bytes[i]);
    if (status == 0) continue;
    // A status byte cut off by the end of the message, or followed by
    // another status byte (a message cut short by the next one, or bytes a
    // broken SysEx gathered), carries no note.
    if (i + 2 >= n || !isData(bytes[i + 1]) || !isData(bytes[i + 2])) continue;
    const int note = bytes[i + 1];
    const int velocity = bytes[i + 2];

    if (status == 0x90 && velocity != 0) {
      // Each note-on takes its voice as it is read, so that a later note-on
      // of the same message cannot take the slot whose note-off must find it.
      g_midiQ.addMidiEvent(note, velocity);
      g_soundNote[g_currSound.load()] = note;
      soundNextEvent();
    }
    if (status == 0x80 || (status == 0x90 && velocity == 0)) {
      for (int j = 0; j < kVoices; ++j) {
        if (g_soundNote[j] == note) {
          g_synth[j]->noteOff();
          g_soundNote[j] = -1;
        }
      }
    }
  }
}

void setGrowthLevel() {
  int held = 0;
  for (int j = 0; j < kVoices; ++j) {
    if (g_soundNote[j] != -1) ++held;
  }
  const bool level[3] = {held >= 1 && held <= 2, held >= 3 && held <= 5, held >= 6};
  std::atomic<bool>* flag[3] = {&g_keepGrowing, &g_keepGrowing1, &g_keepGrowing2};
  // Lower the flags first, so the growth thread never sees two levels at once.
  for (int i = 0; i < 3; ++i)
    if (!level[i]) flag[i]->store(false);
  for (int i = 0; i < 3; ++i)
    if (level[i]) flag[i]->store(true);
}

void addGrowth(double increment) {
  g_growth = static_cast<float>(static_cast<double>(g_growth.load()) + increment);
}

}  // namespace

void setListenChannel(int channel) { listenChannel.store(channel, std::memory_order_relaxed); }

void midiCallback(double /*timeStamp*/, std::vector<unsigned char>* message, void* /*userData*/) {
  // Once the way out has begun, no note sounds or grows the trees.
  if (!libraryCallbacks.enter()) return;
  // While the voices are made anew (app/voices.h), a message is let go.
  if (voicesInUse.enter()) {
    scanNotes(*message);
    setGrowthLevel();
    voicesInUse.leave();
  }
  libraryCallbacks.leave();
}

void releaseEveryNote() {
  for (int j = 0; j < kVoices; ++j) {
    if (g_soundNote[j] != -1) {
      g_synth[j]->noteOff();
      g_soundNote[j] = -1;
    }
  }
  setGrowthLevel();
}

void growthStep() {
  if (g_keepGrowing) {
    addGrowth(0.01);
  } else if (g_keepGrowing1) {
    addGrowth(0.02);
  } else if (g_keepGrowing2) {
    addGrowth(0.03);
  }

  if (g_growth > 0.5f) {
    g_fastgrowth = static_cast<float>(static_cast<double>(g_fastgrowth.load()) + 1.0);
    g_growth = 0.0f;
    // Once every tree is done there is no current tree to take a type from.
    const int count = numTrees.load(std::memory_order_acquire);
    const int current = currTree.load();
    if (current >= 0 && current < count && voicesInUse.enter()) {
      g_synth[g_currSound.load()]->updateGrani(trees[current]->getType());
      voicesInUse.leave();
    }
  }

  updateAllTrees(g_growth);
}

void updateAllTrees(float growth) {
  const int n = numTrees.load(std::memory_order_acquire);
  for (int i = 0; i < n; ++i) trees[i]->updateGrowth(growth);
}

void* growth(void* /*unused*/) {
  std::fprintf(stderr, "Starting growth thread!\n");
  for (;;) {
    growthStep();
    // A pause after each step, as long whatever the step took.
    pieceClock().sleepFor(kGrowthPeriod);
  }
}
