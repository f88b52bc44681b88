#include "app/growth_control.h"

#include <atomic>
#include <cmath>
#include <cstddef>
#include <cstdio>

#include "app/globals.h"
#include "app/voices.h"
#include "core/atomic_add.h"
#include "core/callback_gate.h"
#include "core/clock.h"
#include "midi/hearing_watch.h"
#include "midi/midi_event.h"
#include "sound/synthetizer.h"
#include "tree/tree.h"

namespace {

constexpr int kChannels = 16;

// The channel the notes are read on, 0 to 15, or kAllChannels.
std::atomic<int> listenChannel{0};

// The sustain pedal of each channel; like g_soundNote, written by the
// notes' one producer alone.
bool pedalDown[kChannels] = {};

// Active sensing, handed from the MIDI callback to the watcher.
static_assert(std::atomic<double>::is_always_lock_free, "the MIDI callback must not wait");
std::atomic<bool> sensingSeen{false};
std::atomic<double> lastMessageAt{0.0};

// What the input delivered, for the watch on the piece's hearing.
static_assert(std::atomic<std::uint64_t>::is_always_lock_free, "the MIDI callback must not wait");
std::atomic<std::uint64_t> delivered{0};

bool listensTo(int channel) {
  const int listened = listenChannel.load(std::memory_order_relaxed);
  return listened == kAllChannels || channel == listened;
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
  if (voice >= kVoices) voice = 0;
  g_currSound = voice;
}

void releaseVoice(int voice) {
  g_synth[voice]->noteOff();
  g_soundNote[voice] = -1;
  g_pedalHeld[voice] = false;
}

void cutVoice(int voice) {
  g_synth[voice]->cut();
  g_soundNote[voice] = -1;
  g_pedalHeld[voice] = false;
}

// The key of a sounding voice comes up: the voice is released, or held by
// its channel's pedal while that is down.
void keyUp(int voice) {
  const int channel = g_soundChannel[voice];
  if (channel >= 0 && channel < kChannels && pedalDown[channel]) {
    g_pedalHeld[voice] = true;
  } else {
    releaseVoice(voice);
  }
}

// Whether a voice sounds a note of the channel whose key is still down.
bool keyDown(int voice, int channel) {
  return g_soundNote[voice] != -1 && g_soundChannel[voice] == channel && !g_pedalHeld[voice];
}

void noteOff(int channel, int note, int /*velocity*/) {
  for (int v = 0; v < kVoices; ++v)
    if (keyDown(v, channel) && g_soundNote[v] == note) keyUp(v);
}

void noteOn(int channel, int note, int velocity) {
  if (velocity == 0) {
    noteOff(channel, note, 0);
    return;
  }
  // Each note-on takes its voice as it is read, so that a later note-on of
  // the same message cannot take the slot whose note-off must find it. A
  // key struck again while the pedal holds its note sounds on a voice of
  // its own, as any note-on.
  g_midiQ.addMidiEvent(note, velocity);
  const int voice = g_currSound.load();
  g_soundNote[voice] = note;
  g_soundChannel[voice] = channel;
  g_pedalHeld[voice] = false;
  soundNextEvent();
}

void liftPedal(int channel) {
  pedalDown[channel] = false;
  for (int v = 0; v < kVoices; ++v)
    if (g_pedalHeld[v] && g_soundChannel[v] == channel) releaseVoice(v);
}

void sustain(int channel, int value) {
  if (value >= 64) {
    pedalDown[channel] = true;
  } else {
    liftPedal(channel);
  }
}

// A note-off for every key down: what the pedal holds, or comes to hold,
// goes when it comes up.
void allNotesOff(int channel, int /*value*/) {
  for (int v = 0; v < kVoices; ++v)
    if (keyDown(v, channel)) keyUp(v);
}

// Silence now, the tails of the channel's voices too.
void allSoundOff(int channel, int /*value*/) {
  pedalDown[channel] = false;
  for (int v = 0; v < kVoices; ++v)
    if (g_soundChannel[v] == channel) cutVoice(v);
}

void resetAllControllers(int channel, int /*value*/) { liftPedal(channel); }

// The controllers the piece answers, by number.
struct ControllerKind {
  int first, last;
  void (*act)(int channel, int value);
};
constexpr ControllerKind kControllers[] = {
    {64, 64, sustain},
    {120, 120, allSoundOff},
    {121, 121, resetAllControllers},
    {123, 127, allNotesOff},  // Omni and mono/poly changes imply All Notes Off
};

void controlChange(int channel, int controller, int value) {
  for (const ControllerKind& c : kControllers)
    if (controller >= c.first && controller <= c.last) c.act(channel, value);
}

void systemReset(int /*channel*/, int, int) {
  for (bool& down : pedalDown) down = false;
  for (int v = 0; v < kVoices; ++v) cutVoice(v);
}

void activeSensing(int /*channel*/, int, int) { sensingSeen.store(true, std::memory_order_release); }

// The messages the piece answers, by status: a channel message by its high
// nibble (its low one is the channel), a system message by the whole byte.
struct MessageKind {
  unsigned char status;
  int dataBytes;
  void (*act)(int channel, int first, int second);
};
constexpr MessageKind kMessageKinds[] = {
    {0x80, 2, noteOff},
    {0x90, 2, noteOn},
    {0xB0, 2, controlChange},
    {0xFE, 0, activeSensing},
    {0xFF, 0, systemReset},
};

bool isChannelMessage(unsigned char status) { return status < 0xF0; }

const MessageKind* kindOf(unsigned char status) {
  const unsigned char key = isChannelMessage(status) ? status & 0xF0 : status;
  for (const MessageKind& k : kMessageKinds)
    if (k.status == key) return &k;
  return nullptr;
}

void scanMessages(const std::vector<unsigned char>& bytes) {
  const std::size_t n = bytes.size();
  for (std::size_t i = 0; i < n; ++i) {
    if (isData(bytes[i])) continue;
    const MessageKind* kind = kindOf(bytes[i]);
    if (kind == nullptr) continue;
    const int channel = isChannelMessage(bytes[i]) ? bytes[i] & 0x0F : -1;
    if (channel >= 0 && !listensTo(channel)) continue;
    // A status byte cut off by the end of the message, or followed by
    // another status byte (a message cut short by the next one, or bytes a
    // broken SysEx gathered), carries nothing.
    const std::size_t size = static_cast<std::size_t>(kind->dataBytes);
    if (i + size >= n) continue;
    bool whole = true;
    for (std::size_t d = 1; d <= size; ++d) whole = whole && isData(bytes[i + d]);
    if (!whole) continue;
    kind->act(channel, size >= 1 ? bytes[i + 1] : 0, size >= 2 ? bytes[i + 2] : 0);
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

void addGrowth(double increment) { addToAtomic(g_growth, increment); }

}  // namespace

void setListenChannel(int channel) { listenChannel.store(channel, std::memory_order_relaxed); }

int listenedChannel() { return listenChannel.load(std::memory_order_relaxed); }

std::uint64_t deliveredMessages() { return delivered.load(std::memory_order_relaxed); }

void midiCallback(double /*timeStamp*/, std::vector<unsigned char>* message, void* /*userData*/) {
  // Once the way out has begun, no note sounds or grows the trees.
  if (!libraryCallbacks.enter()) return;
  if (!message->empty()) {
    lastMessageAt.store(pieceClock().now(), std::memory_order_release);
    const std::uint64_t heard =
        listenedMessages(message->data(), message->size(), listenChannel.load(std::memory_order_relaxed));
    if (heard > 0) delivered.fetch_add(heard, std::memory_order_relaxed);
  }
  // While the voices are made anew (app/voices.h), a message is let go.
  if (voicesInUse.enter()) {
    scanMessages(*message);
    setGrowthLevel();
    voicesInUse.leave();
  }
  libraryCallbacks.leave();
}

void releaseEveryNote() {
  for (bool& down : pedalDown) down = false;
  for (int v = 0; v < kVoices; ++v)
    if (g_soundNote[v] != -1) releaseVoice(v);
  setGrowthLevel();
}

void forgetControllers() {
  for (bool& down : pedalDown) down = false;
  forgetActiveSensing();
}

bool sustainPedalDown(int channel) { return channel >= 0 && channel < kChannels && pedalDown[channel]; }

bool activeSensingSeen() { return sensingSeen.load(std::memory_order_acquire); }

double lastMessageTime() { return lastMessageAt.load(std::memory_order_acquire); }

void forgetActiveSensing() { sensingSeen.store(false, std::memory_order_release); }

void growthStep() {
  if (g_keepGrowing) {
    addGrowth(0.01);
  } else if (g_keepGrowing1) {
    addGrowth(0.02);
  } else if (g_keepGrowing2) {
    addGrowth(0.03);
  }

  if (g_growth > kDepthStepLevel) {
    addToAtomic(g_fastgrowth, 1.0);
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
