#include "app/rig_watch.h"

#include <filesystem>
#include <functional>
#include <iostream>
#include <string>
#include <utility>

#include "app/growth_control.h"
#include "app/piece_files.h"
#include "midi/hearing_witness.h"
#include "midi/my_midi.h"
#include "midi/source_watcher.h"
#include "sound/my_audio.h"

namespace {

// The witness: beside the piece in a build, in PREFIX/libexec/arborvance
// once installed (a program of the package's own, not one for users).
std::string witnessProgram(const std::filesystem::path& self) {
  const std::filesystem::path beside = self.parent_path() / "arborvance-witness";
  std::error_code absent;
  if (std::filesystem::exists(beside, absent)) return beside.string();
  return (self.parent_path().parent_path() / "libexec" / "arborvance" / "arborvance-witness").string();
}

}  // namespace

RigWatch::RigWatch(MyMidi* midi, MyAudio& audio, const std::string& wanted, Clock& watchClock,
                   std::function<void(unsigned int rate)> rateChanged,
                   std::function<std::uint64_t()> soundCycles)
    : clock(watchClock) {
  WatchedRig rig;
  if (midi != nullptr) {
    lister = std::make_unique<MidiSourceLister>();
    MidiSourceLister* listing = lister.get();
    rig.listSources = [listing]() { return listing->list(); };
    rig.openSource = [midi](const std::string& backEnd, const std::string& name) {
      return midi->open(backEnd, name);
    };
    // Once closed, no callback can note anything more of the old source.
    rig.closeSource = [midi]() {
      midi->close();
      forgetActiveSensing();
    };
    rig.forgetListing = [listing]() { listing->reset(); };
    // The callback times messages by the piece's clock, the watcher's too.
    rig.sensing = activeSensingSeen;
    rig.lastMessage = lastMessageTime;
    // The witness is a JACK client: an ALSA source is not witnessed (the
    // sequencer's input ends a SysEx at the next status byte; README).
    witness = std::make_unique<HearingWitness>(witnessProgram(programPath()), listenedChannel());
    HearingWitness* heard = witness.get();
    rig.witnessListen = [heard](const std::string& backEnd, const std::string& name) {
      if (backEnd == "jack") {
        heard->listen(name);
      } else {
        heard->quiet();
      }
    };
    rig.witnessHeard = [heard]() { return heard->heard(); };
    rig.delivered = deliveredMessages;
  }
  // The notes' one producer is the input's thread, which the watcher closes
  // before it releases them. A MIDI file's player goes on delivering its
  // own note-offs whatever the server does, and is that producer then: the
  // watcher leaves its notes alone.
  rig.releaseNotes = midi != nullptr ? std::function<void()>(releaseEveryNote) : [] {};
  rig.soundAlive = [&audio]() { return audio.isOpen(); };
  rig.soundStale = [] { return MyAudio::needsReopen(); };
  rig.soundCycles = std::move(soundCycles);
  rig.reopenSound = [&audio, rateChanged]() {
    const unsigned int before = audio.streamRate();
    if (!audio.reopen(false)) return false;
    // The voices are made at the new rate before the stream plays them.
    if (audio.streamRate() != before && rateChanged) rateChanged(audio.streamRate());
    if (audio.startQuietly()) return true;
    audio.stop();
    return false;
  };
  watcher = std::make_unique<SourceWatcher>(rig, wanted, std::cerr);
  if (midi != nullptr) watcher->watchFrom(midi->backEndName(), midi->sourceName());
}

RigWatch::~RigWatch() { stop(); }

void RigWatch::start() {
  if (lister) lister->list();
  watcher->start(clock);
}

void RigWatch::stop() {
  watcher->stop();
  if (witness) witness->end();
}
