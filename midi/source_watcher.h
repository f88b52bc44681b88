// The watcher of the MIDI source and of the sound server: one thread,
// owned by main, that looks once a second whether the opened source is
// still listed and the audio stream still open. Never the audio or the
// MIDI thread: what it calls may wait on the libraries.
//
// A source that went away: the input is closed, every voice released and
// the held-note count set to zero; once a source of the same name (with
// --midi, any match; without, the first real source, or a lone Midi
// Through port) is listed again, the input is opened on it. A Midi Through
// port opened for want of anything else gives way, the same way, to the
// source it stood in for or to a real one once either is listed. A sound server that went away: the same release,
// then the stream is reopened once a second until a server answers, with a
// line once a minute meanwhile; the input follows as for a lost source,
// with one line when no source is there yet once the server is back.
//
// A source that sends Active Sensing (0xFE) and falls silent: a keyboard
// whose cable left a MIDI-to-USB box, whose port stays listed. Once the
// open source has sent a 0xFE, the watcher looks every kSensingPeriod
// seconds when its last byte came; after kSensingTimeout seconds with no
// byte at all, the input is closed, every voice released, with one line,
// and the same source opened again, so the next byte is heard. Closing
// forgets the sensing seen, so it is watched again only once the source
// sends a 0xFE again.
//
// A stream the server stopped running while it still answers (a JACK graph
// held up by a client that never finishes its cycle): once the stream's
// callbacks have not come for kStallAfter seconds, one line; once they come
// again, one more. Nothing else is done: the server holds the graph.
//
// An input that hears nothing while its source sends (midi/hearing_watch.h):
// after every open the witness is told of the source, and every
// kSensingPeriod seconds its count is set against the input's; once the
// input is deaf, it is closed, every voice released, with one line, and
// the same source opened again (a new input object, which forgets what
// the library held back), and watched again.
//
// The voices take notes from one producer at a time. The release is given
// only after closeSource has returned, and closing the library's input
// joins its input thread (or closes its JACK client, whose process thread
// ends first): every callback has happened before the release, and the
// next open starts a new input thread after it. So the MIDI thread and the
// watcher feed the note path in turn, never together.
//
// check runs on the watcher thread alone (or a test's); start and stop on
// the main thread or the way out. stop is safe to call twice and before
// start; it returns once the thread has ended.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <string>
#include <thread>
#include <vector>

#include "core/clock.h"
#include "midi/hearing_watch.h"
#include "midi/source_choice.h"

// What the watcher acts on: the real MIDI input and stream in the piece,
// stand-ins in a test.
struct WatchedRig {
  // May be empty, with openSource and closeSource: then no source is
  // watched (the notes come from elsewhere).
  std::function<std::vector<BackEndSources>()> listSources;
  std::function<bool(const std::string& backEnd, const std::string& name)> openSource;
  // Returns once no MIDI callback can run any more.
  std::function<void()> closeSource;
  // Every voice released and the held-note count zero, the way a note-off
  // goes.
  std::function<void()> releaseNotes;
  // May be empty: then the sound server is not watched.
  std::function<bool()> soundAlive;
  std::function<bool()> reopenSound;
  // May be empty. True when the open stream can no longer play as it is
  // (the server changed its buffer size under it): it is opened again at
  // once, the source left as it is.
  std::function<bool()> soundStale;
  // Lets go of the listing's own inputs, which belonged to the server that
  // went away.
  std::function<void()> forgetListing;
  // May be empty: then active sensing is not watched. Whether the open
  // source has sent a 0xFE since it was opened, and when (on the watcher's
  // clock) its last message came; closeSource forgets the first.
  std::function<bool()> sensing;
  std::function<double()> lastMessage;
  // May be empty: then the hearing is not watched. witnessListen tells the
  // witness of the source just opened (it may start the witness, and
  // returns once the witness's own client is up or has failed);
  // witnessHeard is its count of that source's messages, or nothing while
  // it does not listen to it; delivered the input's count
  // (listenedMessages), from any thread.
  std::function<void(const std::string& backEnd, const std::string& name)> witnessListen;
  std::function<std::optional<std::uint64_t>()> witnessHeard;
  std::function<std::uint64_t()> delivered;
  // May be empty: then the stream's callbacks are not watched. How many
  // the stream has had, from any thread.
  std::function<std::uint64_t()> soundCycles;
};

class SourceWatcher {
 public:
  static constexpr double kPeriod = 1.0;        // seconds between two looks
  static constexpr double kWaitingLine = 60.0;  // seconds between two waiting lines
  static constexpr double kStopPoll = 0.02;     // the longest wait stop may have to see out
  // MIDI 1.0: a receiver that has seen Active Sensing takes 300 ms with no
  // byte for a broken connection.
  static constexpr double kSensingTimeout = 0.3;
  static constexpr double kSensingPeriod = 0.1;  // seconds between two looks at it
  // A period is 12 ms at most rates; a server busy for a second still runs
  // the stream. Said within 2 s of the last callback.
  static constexpr double kStallAfter = 1.5;

  // `wanted`: --midi's text, or empty. Lines go to `log`.
  SourceWatcher(WatchedRig rig, std::string wanted, std::ostream& log);
  ~SourceWatcher();
  SourceWatcher(const SourceWatcher&) = delete;
  SourceWatcher& operator=(const SourceWatcher&) = delete;

  // The source start-up opened; without one, the watcher waits for one.
  void watchFrom(const std::string& backEnd, const std::string& name);
  // One look at time `now` (seconds, any origin).
  void check(double now);
  // One look at the open source's active sensing, at time `now` of the
  // clock its messages are timed by.
  void checkSensing(double now);
  // One look at whether the input delivers what the witness hears.
  void checkHearing(double now);
  // One look at whether the stream's callbacks still come.
  void checkStream(double now);

  bool connected() const { return isConnected; }
  const std::string& sourceName() const { return name; }

  // A look every kPeriod seconds of `clock` on a thread of its own.
  void start(Clock& clock);
  void stop();

 private:
  void loseSource(const char* why);
  void awaitReturn();
  void lookForSource(const std::vector<BackEndSources>& listing);
  // The source just opened, followed by the witness and the hearing watch.
  void followHearing();
  // True while a Midi Through port, opened for want of anything else,
  // could give way to the source it stood in for or to a real one.
  bool throughStandsIn(const std::vector<BackEndSources>& listing) const;

  WatchedRig rig;
  std::string wanted;
  std::ostream& log;

  bool isConnected = false;
  bool everConnected = false;
  std::string backEnd;  // of the source opened, or lost last
  std::string name;
  std::string awaitedBackEnd;  // the source lost last, looked for first
  std::string awaitedName;
  bool soundGone = false;
  bool sayNoSourceYet = false;  // the server is back: say once if no source is there
  double lastWaitingLine = 0.0;
  HearingWatch hearing;
  std::uint64_t lastCycles = 0;
  double lastCycleAt = -1.0;  // when the count last moved; negative: not yet looked
  bool stalled = false;

  std::atomic<bool> stopping{false};
  std::thread thread;
};
