// Cost per output frame of the mix callback over 512-frame buffers, with
// the eight real voices, in three states of the piece, against the floor:
// the generators one voice is made of, each ticked on its own, times eight.
//
//   never played  the voices as start-up leaves them
//   held          eight held notes with the granular layers keyed on
//   tails         30 s after every note was released: only reverb tails
//
// The tails are measured a second time without flushing subnormal numbers
// to zero, to show what the flush at the top of the callback saves.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include <stk/ADSR.h>
#include <stk/BlitSaw.h>
#include <stk/Granulate.h>
#include <stk/JCRev.h>
#include <stk/SineWave.h>
#include <stk/Stk.h>

#if defined(__SSE__)
#include <xmmintrin.h>
#endif

#include "app/globals.h"
#include "bench/min_time_reporter.h"
#include "sound/audio_callback.h"
#include "sound/synthetizer.h"

namespace {

constexpr unsigned int kFrames = kPeriodFrames;
constexpr double kRate = 44100.0;
constexpr int kRepetitions = 12;
constexpr unsigned int kFlushBits = 0x8040;  // flush-to-zero and denormals-are-zero

bool flushOn() {
#if defined(__SSE__)
  return (_mm_getcsr() & kFlushBits) == kFlushBits;
#else
  return false;
#endif
}

void setFlush(bool on) {
#if defined(__SSE__)
  const unsigned int csr = _mm_getcsr();
  _mm_setcsr(on ? (csr | kFlushBits) : (csr & ~kFlushBits));
#else
  (void)on;
#endif
}

using VoiceSet = std::vector<Synthetizer*>;

VoiceSet newVoices() {
  VoiceSet set;
  for (int v = 0; v < kVoices; ++v) set.push_back(new Synthetizer);
  return set;
}

void select(const VoiceSet& set) {
  for (int v = 0; v < kVoices; ++v) g_synth[v] = set[v];
}

std::vector<double> buffer(2 * kFrames);

void callbacks(double seconds) {
  const long n = std::lround(seconds * kRate / kFrames);
  for (long i = 0; i < n; ++i) audioCallback(buffer.data(), nullptr, kFrames, 0.0, 0, nullptr);
}

// The callback's mix without its flush: the reference for what the flush saves.
void mixWithoutFlush(double* out, unsigned int frames) {
  for (unsigned int i = 0; i < 2 * frames; ++i) out[i] = 0.0;
  for (int v = 0; v < kVoices; ++v) {
    Synthetizer* voice = g_synth[v];
    voice->startBlock(frames);
    for (unsigned int f = 0; f < frames; ++f) {
      out[2 * f] += voice->tick() / kVoices;
      out[2 * f + 1] = out[2 * f];
    }
  }
}

// Eight notes held, each voice's granular layer keyed on (type 0, the
// loudest), one second on so every envelope has reached its sustain.
void holdNotes(const VoiceSet& set) {
  const int notes[kVoices] = {48, 52, 55, 60, 64, 67, 72, 76};
  for (int v = 0; v < kVoices; ++v) {
    Synthetizer* s = set[v];
    s->noteOn(static_cast<float>(440.0 * std::pow(2.0, (notes[v] - 69) / 12.0)), 0.8f);
    // One draw in five keys the grain envelope on; the tick applies it.
    do {
      s->updateGrani(0);
      s->tick();
    } while (s->grainEnvelopeState() != stk::ADSR::ATTACK);
  }
  select(set);
  callbacks(1.0);
}

void releaseNotes(const VoiceSet& set) {
  for (Synthetizer* s : set) s->noteOff();
}

VoiceSet neverPlayed, held, tails, tailsUnflushed;

void mixBenchmark(benchmark::State& state, const VoiceSet* set) {
  select(*set);
  for (auto _ : state) {
    audioCallback(buffer.data(), nullptr, kFrames, 0.0, 0, nullptr);
    benchmark::DoNotOptimize(buffer.data());
    benchmark::ClobberMemory();
  }
  state.counters["per_unit"] = kFrames;
}

void mixWithoutFlushBenchmark(benchmark::State& state, const VoiceSet* set) {
  select(*set);
  setFlush(false);
  for (auto _ : state) {
    mixWithoutFlush(buffer.data(), kFrames);
    benchmark::DoNotOptimize(buffer.data());
    benchmark::ClobberMemory();
  }
  setFlush(true);
  state.counters["per_unit"] = kFrames;
}

// The granulator as a voice builds it: zeroed storage first, since the
// library's constructor leaves its file pointer unset.
stk::Granulate* newGranulate() {
  void* storage = ::operator new(sizeof(stk::Granulate));
  std::memset(storage, 0, sizeof(stk::Granulate));
  stk::Granulate* g = new (storage) stk::Granulate;
  g->setRandomFactor(Synthetizer::kGrainRandomness);
  Synthetizer::setGrainTimings(*g);
  g->setVoices(Synthetizer::kGrainVoices);
  g->openFile(Synthetizer::workingDirectoryFiles()[0], false);
  return g;
}

// The same generators wired as one voice wires them, eight sets of them,
// ticked voice by voice as the callback does, but with none of the voice's
// own work (its command rings, its call): what the mix would cost if all
// that remained were the generators and their memory.
struct PlainVoice {
  stk::SineWave sine, subSine;
  stk::BlitSaw saw;
  stk::ADSR env, grainEnv;
  stk::JCRev reverb{5.0};
  stk::Granulate* grains = newGranulate();

  PlainVoice(double frequency) {
    sine.setFrequency(frequency);
    subSine.setFrequency(frequency / 4);
    saw.setFrequency(frequency / 2);
    saw.setHarmonics(1);
    env.setAllTimes(0.09, 0.1, 0.9, 0.1);
    grainEnv.setAllTimes(0.09, 0.1, 0.9, 0.1);
    env.keyOn();
    grainEnv.setTarget(0.6);
    grainEnv.keyOn();
    for (int i = 0; i < 44100; ++i) tick();
  }
  double tick() {
    const double e = env.tick();
    const double a = sine.tick();
    const double b = subSine.tick();
    const double s = saw.tick();
    const double tonal = (a + b + s) / 3.0;
    const double ge = grainEnv.tick();
    const double g = grains->tick(0);
    return reverb.tick((ge * g + tonal) * e, 0);
  }
};

std::vector<PlainVoice*> plainVoices;

void plainVoicesBenchmark(benchmark::State& state) {
  setFlush(true);
  for (auto _ : state) {
    for (unsigned int i = 0; i < 2 * kFrames; ++i) buffer[i] = 0.0;
    for (PlainVoice* voice : plainVoices) {
      for (unsigned int f = 0; f < kFrames; ++f) {
        buffer[2 * f] += voice->tick() / kVoices;
        buffer[2 * f + 1] = buffer[2 * f];
      }
    }
    benchmark::DoNotOptimize(buffer.data());
    benchmark::ClobberMemory();
  }
  state.counters["per_unit"] = kFrames;
}

template <typename B>
void repeat(B* b) {
  b->Repetitions(kRepetitions)
      ->ComputeStatistics("min", MinTimeReporter::fastest)
      ->DisplayAggregatesOnly(true)
      ->MinTime(0.05);
}

// --- The floor: each generator of one voice, ticked kFrames times per iteration.

// A normal, non-zero input for the reverb, as a held note gives it.
std::vector<double> reverbInput() {
  std::vector<double> in(kFrames);
  for (unsigned int i = 0; i < kFrames; ++i) in[i] = 0.3 * std::sin(0.05 * i);
  return in;
}

template <typename Tick>
void generatorBenchmark(benchmark::State& state, Tick tick) {
  setFlush(true);  // as the audio thread runs
  double sink = 0.0;
  for (auto _ : state) {
    for (unsigned int f = 0; f < kFrames; ++f) sink += tick(f);
    benchmark::DoNotOptimize(sink);
  }
  state.counters["per_unit"] = kFrames;
}

void registerFloor() {
  static stk::SineWave sine;
  sine.setFrequency(261.6);
  repeat(benchmark::RegisterBenchmark("floor/SineWave", [](benchmark::State& s) {
    generatorBenchmark(s, [](unsigned int) { return sine.tick(); });
  }));
  static stk::BlitSaw saw;
  saw.setFrequency(130.8);
  saw.setHarmonics(1);
  repeat(benchmark::RegisterBenchmark("floor/BlitSaw", [](benchmark::State& s) {
    generatorBenchmark(s, [](unsigned int) { return saw.tick(); });
  }));
  static stk::ADSR adsr;
  adsr.setAllTimes(0.09, 0.1, 0.9, 0.1);
  adsr.keyOn();
  for (int i = 0; i < 44100; ++i) adsr.tick();  // in its sustain, as a held note
  repeat(benchmark::RegisterBenchmark("floor/ADSR", [](benchmark::State& s) {
    generatorBenchmark(s, [](unsigned int) { return adsr.tick(); });
  }));
  static stk::JCRev reverb(5.0);
  static const std::vector<double> in = reverbInput();
  repeat(benchmark::RegisterBenchmark("floor/JCRev", [](benchmark::State& s) {
    generatorBenchmark(s, [](unsigned int f) { return reverb.tick(in[f], 0); });
  }));
  static stk::Granulate* grains = newGranulate();
  for (int i = 0; i < 44100; ++i) grains->tick(0);  // every grain voice under way
  repeat(benchmark::RegisterBenchmark("floor/Granulate", [](benchmark::State& s) {
    generatorBenchmark(s, [](unsigned int) { return grains->tick(0); });
  }));
}

void line(const char* what, double mix, double floor, double target) {
  const double ratio = mix / floor;
  std::printf("%-34s %8.1f ns/frame  floor %8.1f  ratio %5.2f  target <= %.1f  %s\n", what, mix,
              floor, ratio, target, ratio <= target ? "ok" : "MISSED");
}

}  // namespace

int main(int argc, char** argv) {
  initializeInterleaved(argc, argv);
  if (chdir(ARBOR_SOUNDS_DIR) != 0) {
    std::fprintf(stderr, "cannot enter the sound folder %s\n", ARBOR_SOUNDS_DIR);
    return 1;
  }
  stk::Stk::setSampleRate(kRate);

  neverPlayed = newVoices();
  held = newVoices();
  tails = newVoices();
  tailsUnflushed = newVoices();

  holdNotes(held);
  holdNotes(tails);
  releaseNotes(tails);
  callbacks(30.0);
  const bool callbackFlushes = flushOn();

  // The same tails, reached without the flush, so their state holds what
  // the unflushed arithmetic leaves behind.
  setFlush(false);
  holdNotes(tailsUnflushed);  // through the callback, which flushes again
  releaseNotes(tailsUnflushed);
  setFlush(false);
  {
    const long n = std::lround(30.0 * kRate / kFrames);
    for (long i = 0; i < n; ++i) mixWithoutFlush(buffer.data(), kFrames);
  }
  setFlush(true);

  repeat(benchmark::RegisterBenchmark("mix/never_played", mixBenchmark, &neverPlayed));
  repeat(benchmark::RegisterBenchmark("mix/held", mixBenchmark, &held));
  repeat(benchmark::RegisterBenchmark("mix/tails_30s", mixBenchmark, &tails));
  repeat(benchmark::RegisterBenchmark("mix/tails_30s_without_flush", mixWithoutFlushBenchmark,
                                      &tailsUnflushed));
  registerFloor();
  for (int v = 0; v < kVoices; ++v) plainVoices.push_back(new PlainVoice(130.8 * (1 + v * 0.25)));
  repeat(benchmark::RegisterBenchmark("reference/eight_plain_voices", plainVoicesBenchmark));

  MinTimeReporter reporter(MinTimeReporter::Clock::cpu);
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();

  const double voiceFloor = 2 * reporter.nanos("floor/SineWave") + reporter.nanos("floor/BlitSaw") +
                            2 * reporter.nanos("floor/ADSR") + reporter.nanos("floor/JCRev") +
                            reporter.nanos("floor/Granulate");
  const double floor = kVoices * voiceFloor;
  const double silent = reporter.nanos("mix/never_played");
  const double sustained = reporter.nanos("mix/held");
  const double tail = reporter.nanos("mix/tails_30s");
  const double unflushed = reporter.nanos("mix/tails_30s_without_flush");

  if (std::min({voiceFloor, silent, sustained, tail, unflushed}) < 0.0) return 0;  // filtered out
  std::printf("\nThe mix, per output frame (fastest of %d repetitions, CPU time)\n", kRepetitions);
  std::printf("flush to zero set by the callback: %s\n", callbackFlushes ? "yes" : "NO");
  std::printf("floor: 8 x (2 SineWave + BlitSaw + 2 ADSR + JCRev + Granulate of 10 voices) = %.1f ns/frame\n",
              floor);
  line("never played / floor", silent, floor, 1.2);
  line("held / floor", sustained, floor, 1.2);
  line("tails 30 s / floor", tail, floor, 1.2);
  line("tails 30 s / held", tail, sustained, 1.1);
  std::printf("%-34s %8.1f ns/frame  with flush %8.1f  ratio %5.2f\n", "tails 30 s without flush",
              unflushed, tail, unflushed / tail);
  const double plain = reporter.nanos("reference/eight_plain_voices");
  std::printf("%-34s %8.1f ns/frame  / floor %5.2f  held / it %5.2f\n",
              "eight plain voices (no rings)", plain, plain / floor, sustained / plain);
  std::printf("real-time share of one core at 44100 Hz: held %.1f %%\n", sustained * kRate / 1e7);
  return 0;
}
