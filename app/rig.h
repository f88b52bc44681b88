// The piece's ties to the world outside it, owned in one place: the
// recording, the frame pacing, the MIDI source (a port, or a MIDI file's
// player), the audio stream and the watch over them. main builds one and
// starts its parts in start-up order; each start adds its own stop to the
// way out (app/shutdown.h), and the way out runs them newest first, so
// what was started later stops sooner: the file's player, the watch (which
// would reopen what it watches), the stream, the input, the recordings.
// When the stream comes back at another rate, the watch makes the voices
// anew at it and the recording goes on in a file at that rate.
//
// Each stop is added once its start has returned: adding it takes the
// steps' lock, which the way out takes too, so what the start set up is
// seen by the thread that stops it. A start that throws leaves nothing
// running. Start-up failures are thrown as StartupError (core/failure.h),
// for main to report. Start-up runs on the main thread; the stops run on whichever
// thread takes the way out. The rig lives until the process ends.
#pragma once

#include <memory>
#include <string>

#include "app/options.h"
#include "core/clock.h"
#include "midi/file_player.h"

class MyAudio;
class MyMidi;
class Recording;
class RigWatch;
class TakeRecorder;
struct PacingTimer;

class Rig {
 public:
  Rig(const Options& options, Clock& clock);
  ~Rig();
  Rig(const Rig&) = delete;
  Rig& operator=(const Rig&) = delete;

  // With --midi-file: reads the file before anything opens. `delay` is
  // ARBORVANCE_MIDI_FILE_DELAY's value, or null.
  void loadMidiFile(const char* delay);
  // With --record and --record-midi: creates the files and starts their
  // writers.
  void startRecording();
  // Window thread, once the window exists.
  void paceFrames();
  // The MIDI input port the options choose, unless a file was loaded.
  void openMidiInput();
  // The audio stream, opened but not started: the voices are made at the
  // rate it runs at (sampleRate) before it mixes them and feeds the
  // recording, which follows that rate too.
  void openAudio();
  unsigned int sampleRate() const;
  // Then one line says that the piece's ports can be connected.
  void startAudio();
  // The watcher over the source and the sound server.
  void watch();
  // The last step before the main loop: the file's first notes are not
  // heard before the landscape is drawn.
  void playMidiFile();

 private:
  // The stream stopped, and a line if its output ever ran short.
  void stopAudio();
  // The voices and the recording at the rate the stream came back at.
  void remakeAtRate(unsigned int rate);
  // What the source delivers to: the piece, through the MIDI take if one
  // is kept.
  MidiDeliver deliver() const;
  void* deliverData() const;

  const Options& options;
  Clock& clock;
  std::unique_ptr<MidiFilePlayer> player;
  std::unique_ptr<Recording> recording;
  std::unique_ptr<TakeRecorder> take;
  std::unique_ptr<PacingTimer> pacing;
  std::unique_ptr<MyMidi> port;
  std::unique_ptr<MyAudio> audio;
  std::unique_ptr<RigWatch> watcher;
};
