#include "midi/source_watcher.h"

#include <algorithm>
#include <ostream>
#include <utility>

SourceWatcher::SourceWatcher(WatchedRig watchedRig, std::string wantedText, std::ostream& lines)
    : rig(std::move(watchedRig)), wanted(std::move(wantedText)), log(lines) {}

SourceWatcher::~SourceWatcher() { stop(); }

void SourceWatcher::watchFrom(const std::string& sourceBackEnd, const std::string& sourceName) {
  backEnd = sourceBackEnd;
  name = sourceName;
  isConnected = !name.empty();
  everConnected = isConnected;
}

void SourceWatcher::check(double now) {
  // A stream that will not open again is closed, and is then waited for
  // below as a server that went away.
  if (!soundGone && rig.soundStale && rig.soundStale() && rig.reopenSound())
    log << "arborvance: the sound server changed its buffer size: the stream was opened again" << std::endl;
  if (rig.soundAlive && !soundGone && !rig.soundAlive()) {
    soundGone = true;
    lastWaitingLine = now;
    if (isConnected && rig.closeSource) {
      rig.closeSource();
      awaitReturn();
    }
    isConnected = false;
    // No client of the dead server may be left in the process when the
    // stream is made again: with one still alive, JACK's library gave the
    // new stream no ports on the new server.
    if (rig.forgetListing) rig.forgetListing();
    rig.releaseNotes();
    log << "arborvance: the sound server went away: every note released; waiting for it to come back"
        << std::endl;
  }
  if (soundGone) {
    if (!rig.reopenSound()) {
      if (now - lastWaitingLine >= kWaitingLine) {
        lastWaitingLine = now;
        log << "arborvance: still waiting for the sound server" << std::endl;
      }
      return;
    }
    soundGone = false;
    log << "arborvance: the sound server is back: the stream runs again" << std::endl;
    sayNoSourceYet = rig.listSources != nullptr;
  }

  if (!rig.listSources) return;
  const std::vector<BackEndSources> listing = rig.listSources();
  if (isConnected) {
    if (!findSource(listing, backEnd, name).found()) {
      loseSource("went away");
    } else if (throughStandsIn(listing)) {
      // The source it stood in for, or a real one, is there again: the
      // notes of the stand-in go with it.
      rig.closeSource();
      isConnected = false;
      rig.releaseNotes();
    } else {
      return;
    }
  }
  lookForSource(listing);
  if (sayNoSourceYet && !isConnected)
    log << "arborvance: no MIDI source on the sound server yet: waiting for one" << std::endl;
  sayNoSourceYet = false;
}

void SourceWatcher::checkSensing(double now) {
  if (!isConnected || !rig.sensing || !rig.sensing()) return;
  if (now - rig.lastMessage() < kSensingTimeout) return;
  rig.closeSource();
  rig.releaseNotes();
  log << "arborvance: the MIDI source " << name
      << " went silent (no active sensing for 300 ms): every note released" << std::endl;
  if (rig.openSource(backEnd, name)) {
    followHearing();
    return;
  }
  // Gone from the listing too: waited for as any lost source.
  isConnected = false;
  awaitReturn();
}

void SourceWatcher::checkHearing(double now) {
  if (!isConnected || !rig.witnessHeard) return;
  if (!hearing.deaf(now, rig.witnessHeard(), rig.delivered())) return;
  rig.closeSource();
  rig.releaseNotes();
  const bool again = rig.openSource(backEnd, name);
  log << "arborvance: the MIDI input hears nothing from " << name
      << " while it sends: every note released; "
      << (again ? "the input opened again" : "waiting for the source to come back") << std::endl;
  if (again) {
    followHearing();
    return;
  }
  isConnected = false;
  awaitReturn();
}

void SourceWatcher::checkStream(double now) {
  if (!rig.soundCycles) return;
  if (soundGone) {
    // Waited for as a server that went away; counted afresh once it is back.
    lastCycleAt = -1.0;
    stalled = false;
    return;
  }
  const std::uint64_t cycles = rig.soundCycles();
  if (lastCycleAt < 0.0 || cycles != lastCycles) {
    lastCycles = cycles;
    lastCycleAt = now;
    if (stalled) log << "arborvance: the sound server runs the piece's stream again" << std::endl;
    stalled = false;
    return;
  }
  if (stalled || now - lastCycleAt < kStallAfter) return;
  stalled = true;
  log << "arborvance: the sound server has stopped running the piece's stream: waiting for it" << std::endl;
}

void SourceWatcher::followHearing() {
  if (!rig.witnessListen) return;
  hearing.follow(rig.delivered());
  rig.witnessListen(backEnd, name);
}

bool SourceWatcher::throughStandsIn(const std::vector<BackEndSources>& listing) const {
  if (!wanted.empty() || !isMidiThrough(name)) return false;
  if (!awaitedName.empty() && findSource(listing, awaitedBackEnd, awaitedName).found()) return true;
  return chooseRealSource(listing, wanted).found();
}

void SourceWatcher::loseSource(const char* why) {
  rig.closeSource();
  isConnected = false;
  rig.releaseNotes();
  log << "arborvance: the MIDI source " << name << ' ' << why
      << ": every note released; waiting for it to come back" << std::endl;
  awaitReturn();
}

void SourceWatcher::awaitReturn() {
  // A Midi Through port that stood in for another is not waited for.
  if (isMidiThrough(name) && !awaitedName.empty()) return;
  awaitedBackEnd = backEnd;
  awaitedName = name;
}

void SourceWatcher::lookForSource(const std::vector<BackEndSources>& listing) {
  SourcePlace place;
  if (!awaitedName.empty()) place = findSource(listing, awaitedBackEnd, awaitedName);
  if (!place.found()) place = chooseSource(listing, wanted);
  if (!place.found()) return;
  const BackEndSources& found = listing[place.backEnd];
  const std::string& foundName = found.names[place.index];
  if (!rig.openSource(found.backEnd, foundName)) return;
  const bool same = everConnected && foundName == awaitedName;
  backEnd = found.backEnd;
  name = foundName;
  isConnected = true;
  everConnected = true;
  log << "arborvance: listening to the MIDI source " << name << (same ? " again" : "") << std::endl;
  followHearing();
}

void SourceWatcher::start(Clock& clock) {
  stop();
  stopping = false;
  thread = std::thread([this, &clock]() {
    // The source start-up opened: the witness starts here, once every
    // client of start-up is open.
    if (isConnected) followHearing();
    double next = clock.now();
    double nextSensing = next;
    while (!stopping) {
      // Short sleeps, so stop never waits long for the thread.
      clock.sleepUntil(std::min(std::min(next, nextSensing), clock.now() + kStopPoll));
      const double now = clock.now();
      if (now >= nextSensing) {
        nextSensing = now + kSensingPeriod;
        checkSensing(now);
        checkHearing(now);
        checkStream(now);
      }
      // A stale stream is not left silent until the next look.
      const bool stale = !soundGone && rig.soundStale && rig.soundStale();
      if (now < next && !stale) continue;
      next = now + kPeriod;
      check(now);
    }
  });
}

void SourceWatcher::stop() {
  stopping = true;
  if (thread.joinable()) thread.join();
}
