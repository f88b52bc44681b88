#include "app/rig_watch.h"

#include <chrono>
#include <functional>
#include <iostream>

#include "app/growth_control.h"
#include "midi/my_midi.h"
#include "midi/source_watcher.h"
#include "sound/my_audio.h"

namespace {

// Made once and kept for the whole run, as the input and the stream are.
MidiSourceLister* lister = nullptr;
SourceWatcher* watcher = nullptr;

double secondsNow() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

}  // namespace

void startRigWatch(MyMidi* midi, MyAudio& audio, const std::string& wanted) {
  if (watcher != nullptr) return;
  WatchedRig rig;
  if (midi != nullptr) {
    lister = new MidiSourceLister;
    // The first listing makes the lister's inputs, and a back end that
    // cannot be opened complains then: here, during start-up, rather than
    // from the watcher's thread after a later step has reported its own
    // failure as the last line.
    lister->list();
    rig.listSources = []() { return lister->list(); };
    rig.openSource = [midi](const std::string& backEnd, const std::string& name) {
      return midi->open(backEnd, name);
    };
    rig.closeSource = [midi]() { midi->close(); };
    rig.forgetListing = []() { lister->reset(); };
  }
  // The notes' one producer is the input's thread, which the watcher closes
  // before it releases them. A MIDI file's player goes on delivering its
  // own note-offs whatever the server does, and is that producer then: the
  // watcher leaves its notes alone.
  rig.releaseNotes = midi != nullptr ? std::function<void()>(releaseEveryNote) : [] {};
  rig.soundAlive = [&audio]() { return audio.isOpen(); };
  rig.reopenSound = [&audio]() { return audio.reopen(); };
  watcher = new SourceWatcher(rig, wanted, std::cerr);
  if (midi != nullptr) watcher->watchFrom(midi->backEndName(), midi->sourceName());
  watcher->start(secondsNow);
}

void stopRigWatch() {
  if (watcher != nullptr) watcher->stop();
}
