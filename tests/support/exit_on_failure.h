// For tests that watch a module end the process: the way out the program
// gives, less its stop steps, so the status and the output can be checked.
#pragma once

#include <unistd.h>

#include <cstdio>

#include "core/failure.h"

inline void exitWithStatus(int status) {
  std::fflush(nullptr);
  _exit(status);
}

inline void endFailuresWithTheirStatus() { setFailureEnd(exitWithStatus); }

// Runs a start-up step as the program does: a StartupError it throws is
// printed once, then ends the process with its status.
template <typename Step>
void startLikeThePiece(Step step) {
  try {
    step();
  } catch (const StartupError& error) {
    error.print();
    exitWithStatus(error.status());
  }
}
