// The recordings of a performance: what the piece plays (--record, a WAV
// file at the rate the stream runs at) and what it hears (--record-midi, a
// MIDI file to play or render later). Made before any stream runs and
// finished on the way out; start-up, the watcher and the way out use them
// in turn, never together (the way out stops the watcher first).
#pragma once

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "core/clock.h"

#include "sound/recorder.h"

class Recording {
 public:
  // Creates the file at `rate`, the rate the stream is asked for, so a file
  // that cannot be made ends the piece before anything else starts: it
  // throws a StartupError with one line, status 1.
  Recording(const std::string& path, unsigned int rate);
  ~Recording();
  Recording(const Recording&) = delete;
  Recording& operator=(const Recording&) = delete;

  // For the audio callback.
  Recorder* recorder() const { return rec.get(); }
  // Once the stream is open and before it runs: the file made again at the
  // stream's own rate where that is another, then the writer started.
  void follow(unsigned int streamRate);
  // The stream came back at another rate, stopped: the file so far is
  // finished with its line, and the recording goes on in NAME-2.wav (then
  // -3, ...) beside it, with one line saying so. A part that reaches the
  // format's 4 GiB goes on in the next the same way.
  void nextPart(unsigned int streamRate);
  // The rest written, the file closed, one line with the frames written and
  // dropped (and one more if the file was cut short).
  void finish();

 private:
  static void report(const Recorder::Tally& tally, const std::string& name, unsigned int fileRate);
  // The sink for part `first` on, each part that follows one full at the
  // format's 4 GiB said in one line.
  std::unique_ptr<FrameSink> openPart(const std::string& name, unsigned int fileRate, int first);

  std::string path;
  unsigned int rate;
  // The part written now; the writer moves it on when a part is full.
  std::atomic<int> part{1};
  std::unique_ptr<Recorder> rec;
};

class TakeRecorder;

// The MIDI take, its times read from `clock`.
std::unique_ptr<TakeRecorder> startMidiTake(const std::string& path, Clock& clock);
void finishMidiTake(TakeRecorder& take, const std::string& path);
// A MIDI source's callback that keeps each message in the take given as
// the user data, then hands it to the piece (midiCallback).
void keepAndPlay(double timeStamp, std::vector<unsigned char>* message, void* take);
