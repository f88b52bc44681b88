// The door the piece's callbacks pass through when a library calls them on
// a thread of its own (the audio stream's, the MIDI input's) or when the
// MIDI file's player does; the way out shuts it before it stops any stream
// or MIDI client.
//
// Why: JACK's client library ends a client's process thread with an
// asynchronous pthread_cancel, which may land at any instruction. Unwinding
// the cancelled thread through a C++ function that has an exception table
// (one with destructors to run; in a ThreadSanitizer build, every function)
// at an instruction that is not one of its call sites calls std::terminate,
// and the piece aborts instead of ending with its status. Once shut has
// returned no callback is inside its work, so a stopped client's thread is
// waiting for its next cycle, in the library's own code, or on the closed
// gate's short path (the audio callback's silence), which in an ordinary
// build has no exception table at all.
//
// Threads: enter and leave on any number of callback threads at once;
// shut on the way out, from one thread; a second call is harmless. enter
// and leave never wait, allocate or lock: they are fit for the audio
// callback. shut waits, yielding, until every callback that entered has
// left; it must not be called from inside a callback, which would wait for
// itself.
//
// A callback pairs enter and leave by hand rather than through a guard
// object: the guard's destructor would give the callback the exception
// table that the cancel must not find. Nothing between them throws.
//
// Memory ordering: every access is sequentially consistent. enter raises
// the count of callbacks inside and then reads the open flag; shut lowers
// the flag and then reads the count. In the single order of those four
// accesses, either enter reads the flag first, and shut then sees the
// raised count and waits for its leave, or shut lowers the flag first, and
// enter sees it and backs out. leave's lowering of the count makes what
// the callback did visible to shut's reading of it.
#pragma once

#include <atomic>

class CallbackGate {
 public:
  constexpr CallbackGate() = default;
  CallbackGate(const CallbackGate&) = delete;
  CallbackGate& operator=(const CallbackGate&) = delete;

  // True: the callback may do its work, and calls leave when done. False:
  // the gate is shut; the callback returns without its work, and without
  // leave.
  bool enter() {
    inside.fetch_add(1);
    if (open.load()) return true;
    inside.fetch_sub(1);
    return false;
  }
  void leave() { inside.fetch_sub(1); }

  // From now on enter says false; returns once no callback is inside.
  void shut();
  // Lets callbacks in again, for a gate shut only while something they use
  // is made anew.
  void reopen() { open.store(true); }

 private:
  std::atomic<bool> open{true};
  std::atomic<int> inside{0};
};

// The gate of the callbacks the audio stream, the MIDI input and the MIDI
// file's player call: audioCallback and midiCallback enter it.
extern CallbackGate libraryCallbacks;
