#include "app/rig.h"

#include "app/growth_control.h"
#include "app/midi_source.h"
#include "app/recording.h"
#include "app/rig_watch.h"
#include "app/shutdown.h"
#include "midi/file_player.h"
#include "midi/my_midi.h"
#include "midi/take_recorder.h"
#include "sound/audio_callback.h"
#include "sound/my_audio.h"
#include "sound/recorder.h"
#include "sound/sample_rate.h"
#include "view/frame_pacing.h"

namespace {
constexpr unsigned int kChannels = 2;
constexpr unsigned int kBufferFrames = 512;
}  // namespace

Rig::Rig(const Options& chosen, Clock& time) : options(chosen), clock(time) {}

Rig::~Rig() = default;

void Rig::loadMidiFile(const char* delay) {
  player = ::loadMidiFile(options, delay, clock);
}

void Rig::startRecording() {
  if (!options.record.empty()) {
    recorder = ::startRecording(options.record);
    addShutdownStep([this] { finishRecording(*recorder, options.record); });
  }
  if (!options.recordMidi.empty()) {
    take = startMidiTake(options.recordMidi, clock);
    addShutdownStep([this] { finishMidiTake(*take, options.recordMidi); });
  }
}

MidiDeliver Rig::deliver() const { return take ? keepAndPlay : midiCallback; }

void* Rig::deliverData() const { return take.get(); }

void Rig::paceFrames() { pacing = startFramePacing(options.maxFps, clock); }

void Rig::openMidiInput() {
  if (player) return;
  port = std::make_unique<MyMidi>();
  // Closing the port ends the library's input thread.
  addShutdownStep([this] { port->close(); });
  port->start(deliver(), deliverData(), options.midi, options.waitForMidi);
}

void Rig::openAudio() {
  audio = std::make_unique<MyAudio>(kChannels, static_cast<float>(kSampleRate), kBufferFrames);
  addShutdownStep([this] { audio->stop(); });
  audio->setup(audioCallback, recorder.get(), options.audioDevice);
  audio->start();
}

void Rig::watch() {
  watcher = std::make_unique<RigWatch>(port.get(), *audio, options.midi, clock);
  addShutdownStep([this] { watcher->stop(); });
  watcher->start();
}

void Rig::playMidiFile() {
  if (!player) return;
  addShutdownStep([this] { player->stop(); });
  player->start(deliver(), deliverData());
}
