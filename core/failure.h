// How a module that cannot go on says so. Two ways, by when it happens:
//
// - While the piece starts, a module throws StartupError with the words it
//   has for the user and the status to end with; main prints them once and
//   ends through the stop steps, so whatever has started is stopped first.
// - Once the piece runs, a failure met on the window's thread, the
//   watcher's or the file player's has no caller to go back to: it ends
//   through endOnFailure, which the program points at its stop path once,
//   at start. Until then endOnFailure aborts, so no failure passes unseen.
//
// Includes nothing of app/, so every subsystem may use it.
#pragma once

#include <stdexcept>
#include <string>

class StartupError : public std::runtime_error {
 public:
  enum class Stream { standardError, standardOutput };

  // `text` is printed as it is, line ends included; it may be empty when a
  // library has already said what went wrong.
  explicit StartupError(std::string text, int status = 1, Stream stream = Stream::standardError);

  const std::string& text() const { return text_; }
  int status() const { return status_; }
  Stream stream() const { return stream_; }
  // Writes the text on its stream and flushes it.
  void print() const;

 private:
  std::string text_;
  int status_;
  Stream stream_;
};

// The way out the program gives: runs the stop steps and ends the process.
using FailureEnd = void (*)(int status);
void setFailureEnd(FailureEnd end);
[[noreturn]] void endOnFailure(int status);
