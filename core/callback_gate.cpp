#include "core/callback_gate.h"

#include <thread>

CallbackGate libraryCallbacks;

void CallbackGate::shut() {
  open.store(false);
  // A callback is one buffer's or one message's work: the wait is short.
  while (inside.load() != 0) std::this_thread::yield();
}
