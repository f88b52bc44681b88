// The watch over the rig: the source watcher (midi/source_watcher.h) bound
// to the piece's MIDI input, audio stream and voices, with the listing of
// sources it looks at, and the witness of the input's hearing
// (midi/hearing_witness.h), found beside the program. Owned by the rig
// (app/rig.h), for the whole run.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "core/clock.h"

class HearingWitness;
class MidiSourceLister;
class MyAudio;
class MyMidi;
class SourceWatcher;

class RigWatch {
 public:
  // `midi` may have no source yet (--wait-for-midi), or be null when the
  // notes come from no port: then only the sound server is watched.
  // `wanted` is --midi's text. `clock` is the piece's (core/clock.h): the
  // MIDI callback times the messages whose silence the watcher measures by
  // it. `rateChanged` is called, on the watcher's thread, when the stream
  // comes back at another rate, before it plays. `soundCycles` counts the
  // stream's callbacks.
  RigWatch(MyMidi* midi, MyAudio& audio, const std::string& wanted, Clock& clock,
           std::function<void(unsigned int rate)> rateChanged, std::function<std::uint64_t()> soundCycles);
  ~RigWatch();
  RigWatch(const RigWatch&) = delete;
  RigWatch& operator=(const RigWatch&) = delete;

  // Starts the watcher's thread. The first listing is made here, during
  // start-up, so a back end that cannot be opened complains now, not from
  // the watcher's thread after a later step has reported its own failure.
  void start();
  // Ends the thread, then the witness; safe to call twice or without a
  // start. It must come before the stream and the input are stopped, which
  // it would reopen.
  void stop();

 private:
  Clock& clock;
  std::unique_ptr<MidiSourceLister> lister;
  std::unique_ptr<HearingWitness> witness;
  std::unique_ptr<SourceWatcher> watcher;
};
