/*
 * Connects the MIDI source, the audio stream and the recordings to one another as each is started.
 * The source's callback and the stream's recorder are chosen when those are opened, so
 * startRecording has to come before openMidiInput, openAudio and playMidiFile. sampleRate,
 * startAudio and watch use the stream that openAudio makes. While the piece runs, the watch reads
 * the count of audio callbacks and calls back into remakeAtRate when the rate changes.
 */
#include "app/rig.h"

#include <atomic>
#include <cinttypes>
#include <cstdio>

#include "app/growth_control.h"
#include "app/midi_source.h"
#include "app/recording.h"
#include "app/rig_watch.h"
#include "app/shutdown.h"
#include "app/voices.h"
#include "midi/file_player.h"
#include "midi/my_midi.h"
#include "midi/take_recorder.h"
#include "sound/audio_callback.h"
#include "sound/my_audio.h"
#include "view/frame_pacing.h"

namespace {
constexpr unsigned int kChannels = 2;
// The stream's callbacks, counted for the watch: one that stops coming
// while the server answers is a graph held up.
static_assert(std::atomic<std::uint64_t>::is_always_lock_free, "the audio callback must not wait");
// Written by the audio callback and read by the watch. Relaxed order is enough, since the number
// stands alone and no other data is read on the strength of it.
std::atomic<std::uint64_t> soundCycles{0};

int countedAudioCallback(void* output, void* input, unsigned int frames, double streamTime, unsigned int status,
                         void* userData) {
  soundCycles.fetch_add(1, std::memory_order_relaxed);
  return audioCallback(output, input, frames, streamTime, status, userData);
}
}  // namespace

// Both arguments are kept by reference and must outlive the rig.
Rig::Rig(const Options& chosen, Clock& time) : options(chosen), clock(time) {}

Rig::~Rig() = default;

void Rig::loadMidiFile(const char* delay) {
  // The leading colons reach the free function, which the member of the same name would otherwise
  // hide. A null player later means that a port is to be opened.
  player = ::loadMidiFile(options, delay, clock);
}

void Rig::startRecording() {
  if (!options.record.empty()) {
    // This is only the rate asked for; openAudio has the recording follow the real one.
    recording = std::make_unique<Recording>(options.record, options.sampleRate);
    addShutdownStep([this] { recording->finish(); });
  }
  if (!options.recordMidi.empty()) {
    take = startMidiTake(options.recordMidi, clock);
    addShutdownStep([this] { finishMidiTake(*take, options.recordMidi); });
  }
}

// This and deliverData must be used as a pair: keepAndPlay casts its data to a TakeRecorder, and
// without a take both fall back to midiCallback and null.
MidiDeliver Rig::deliver() const { return take ? keepAndPlay : midiCallback; }

void* Rig::deliverData() const { return take.get(); }

void Rig::paceFrames() { pacing = startFramePacing(options.maxFps, clock); }

void Rig::openMidiInput() {
  // The port then stays null, which tells the watch to leave the MIDI side alone.
  if (player) return;
  port = std::make_unique<MyMidi>();
  port->start(deliver(), deliverData(), options.midi, options.waitForMidi);
  // Closing the port ends the library's input thread.
  addShutdownStep([this] { port->close(); });
}

void Rig::openAudio() {
  audio = std::make_unique<MyAudio>(kChannels, options.sampleRate, kPeriodFrames, options.audioApi);
  audio->setup(countedAudioCallback, recording ? recording->recorder() : nullptr, options.audioDevice);
  // Added before follow, which can throw, so the open stream already has its stop on the way out.
  addShutdownStep([this] { stopAudio(); });
  if (recording) recording->follow(audio->streamRate());
}

unsigned int Rig::sampleRate() const { return audio->streamRate(); }

void Rig::startAudio() {
  audio->start();
  // The stream's client is active now, and the MIDI input's was before it:
  // a script that connects the piece's ports waits for this line, since
  // JACK lists ports before their client may be connected.
  std::fprintf(stderr, "arborvance: ready: the piece's ports can be connected\n");
}

void Rig::stopAudio() {
  // The stream is stopped before the count is read, so the line gives the final number.
  audio->stop();
  const std::uint64_t shortfalls = outputUnderruns();
  if (shortfalls > 0)
    std::fprintf(stderr, "arborvance: the audio output ran short %" PRIu64 " times\n", shortfalls);
}

// Runs from the watch between reopening the stream and starting it again, so the voices are
// replaced while nothing mixes them. nextPart does nothing if the recording already has this rate.
void Rig::remakeAtRate(unsigned int rate) {
  remakeVoices(rate);
  if (recording) recording->nextPart(rate);
  std::fprintf(stderr, "arborvance: the voices play at %u Hz now\n", rate);
}

void Rig::watch() {
  // The stream is passed by reference and the port as a pointer that may be null, so openAudio
  // must have run but openMidiInput may have opened nothing.
  watcher = std::make_unique<RigWatch>(port.get(), *audio, options.midi, clock,
                                       [this](unsigned int rate) { remakeAtRate(rate); },
                                       [] { return soundCycles.load(std::memory_order_relaxed); });
  watcher->start();
  addShutdownStep([this] { watcher->stop(); });
}

void Rig::playMidiFile() {
  if (!player) return;
  player->start(deliver(), deliverData());
  addShutdownStep([this] { player->stop(); });
}
