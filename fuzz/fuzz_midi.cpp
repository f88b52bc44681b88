// Growth control on arbitrary MIDI traffic, with eight real voices over
// small generated sound files and a planted row of trees.
//
// Input: byte 0 picks the current tree (0 to 20, 20 meaning every tree is
// done); then messages, each a length byte followed by that many bytes (cut
// short by the end of the input). After every message each voice renders
// one frame, which takes in every command it was sent, and the shared state
// must still be one the piece can be in: among it, a voice sounds exactly
// when it holds a note or the pedal holds it, and holds the note it plays,
// so that the note's note-off or the pedal can release it. A
// growth step follows each message, forced to a depth step every fourth one.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include <stk/Stk.h>

#include "app/globals.h"
#include "app/growth_control.h"
#include "sound/audio_callback.h"
#include "sound/synthetizer.h"
#include "tests/sound/sound_dir.h"
#include "tests/support/play_state.h"
#include "tree/tree.h"

#include <stk/ADSR.h>

namespace {

constexpr unsigned kRenderFrames = 1;

// The trees live as long as the process, as in the piece; held here too,
// because the trees vector lets go of them when it is destroyed at exit.
Tree* planted[kMaxTrees];

void check(bool ok) {
  if (!ok) std::abort();
}

// What must hold after every message: a voice number in range, note
// numbers as a data byte gives them (0 to 127), and the growth level of the held count.
void checkState() {
  const int current = g_currSound.load();
  check(current >= 0 && current < kVoices);
  int held = 0;
  for (int v = 0; v < kVoices; ++v) {
    check(g_soundNote[v] >= -1 && g_soundNote[v] <= 127);
    if (g_soundNote[v] != -1) ++held;
  }
  check(held <= kVoices);
  const bool l1 = g_keepGrowing, l2 = g_keepGrowing1, l3 = g_keepGrowing2;
  check(int(l1) + int(l2) + int(l3) <= 1);
  check(l1 == (held >= 1 && held <= 2));
  check(l2 == (held >= 3 && held <= 5));
  check(l3 == (held >= 6));
}

// A voice sounds from its note-on until a note-off releases it, or, when
// its channel's pedal was down at the note-off, until the pedal comes up;
// the only note-off that can is one for the note in its g_soundNote entry
// on its channel. A voice the pedal holds keeps that entry. A note-off that
// came within its note's first period waits, the voice still sounding,
// until that period has played.
void checkVoices() {
  for (int v = 0; v < kVoices; ++v) {
    const int state = g_synth[v]->noteEnvelopeState();
    const bool sounds = state == stk::ADSR::ATTACK || state == stk::ADSR::DECAY || state == stk::ADSR::SUSTAIN;
    const bool offWaits = g_synth[v]->noteOffWaiting();
    const int note = g_soundNote[v];
    check(!offWaits || sounds);
    check((sounds && !offWaits) == (note != -1));
    if (note != -1) check(g_soundChannel[v] >= 0 && g_soundChannel[v] < 16);
    check(!g_pedalHeld[v] || (note != -1 && sustainPedalDown(g_soundChannel[v])));
    if (note != -1) {
      const float frequency = static_cast<float>(440.0 * std::pow(2.0, (note - 69) / 12.0));
      check(g_synth[v]->sineFrequency() == static_cast<double>(frequency));
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/) {
  stk::Stk::setSampleRate(44100.0);
  {
    // The voices read their files once, here; the folder goes afterwards.
    SoundDir sounds;
    for (int v = 0; v < kVoices; ++v) g_synth[v] = new Synthetizer;
  }
  std::srand(1);
  for (int i = 0; i < kMaxTrees; ++i) {
    planted[i] = new Tree;
    planted[i]->init();
    trees.push_back(planted[i]);
  }
  numTrees.store(kMaxTrees, std::memory_order_release);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  resetPlayState();
  // Notes of the last input end with it, as their note numbers did.
  for (Synthetizer* voice : g_synth) voice->noteOff();
  double frame[2];
  audioCallback(frame, nullptr, 1, 0.0, 0, nullptr);
  if (size == 0) return 0;
  currTree = data[0] % (kMaxTrees + 1);

  std::size_t pos = 1;
  int messages = 0;
  std::vector<unsigned char> message;
  while (pos < size) {
    const std::size_t length = data[pos++];
    const std::size_t take = length < size - pos ? length : size - pos;
    message.assign(data + pos, data + pos + take);
    pos += take;

    midiCallback(0.0, &message, nullptr);
    audioCallback(frame, nullptr, 1, 0.0, 0, nullptr);
    for (double x : frame) check(std::isfinite(x));
    checkState();
    checkVoices();

    if (++messages % 4 == 0) g_growth = 0.5f;
    growthStep();
    check(g_growth >= 0.0f && g_growth <= 0.54f);
  }

  double out[2 * kRenderFrames];
  audioCallback(out, nullptr, kRenderFrames, 0.0, 0, nullptr);
  for (double x : out) check(std::isfinite(x));
  return 0;
}
