// The one way out of the piece once start-up has begun. "q", the window's
// close, SIGINT, SIGTERM and the fatal errors after start-up all end here:
// the gate of the library callbacks shuts (core/callback_gate.h), the stop
// steps run, newest first, then the process ends with _exit, so no static
// destructor runs under a thread that is still live.
//
// Threads: steps are added from the start-up thread; shutDown may be called
// from any thread, at once from several. The first caller runs the steps;
// any later caller from another thread waits until the process ends, and a
// step that itself ends the process ends it at once. A step that throws is
// passed over, so the steps after it still run.
//
// Signals are taken by a thread of their own that waits for them with
// sigwait, with both blocked in every other thread: the steps then run in
// an ordinary thread (a handler could only touch async-signal-safe calls,
// and stopping a stream or closing a file is none), and they run even while
// the window thread is busy or start-up has not reached the main loop. A
// second signal while the steps run ends the process at once, for a stop
// step that hangs. A signal the piece was started with ignored (SIGINT in a
// script's background job) stays ignored.
#pragma once

#include <functional>

// Blocks SIGINT and SIGTERM in the calling thread and starts the thread that
// waits for them; call it first thing in main, before any other thread
// exists, so each inherits the blocked mask. SIGINT ends with 130, SIGTERM
// with 143.
void watchStopSignals();

// Adds a step to run at the end, before the steps added earlier.
void addShutdownStep(std::function<void()> step);

// Shuts libraryCallbacks, runs the steps, flushes the standard streams and
// ends with `status`. Never from inside a callback that gate lets through,
// which shutting it would wait for.
[[noreturn]] void shutDown(int status);
