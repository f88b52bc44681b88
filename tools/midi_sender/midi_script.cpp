/*
 * Turns one line of text into a step that a player can carry out. The first word picks the
 * command, small readers then take the remaining words one at a time from the same stream, and a
 * last check refuses leftovers. The first reader that fails writes the error text and ends the
 * parse, so the order of the reads is the order of the arguments in the line.
 */
#include "tools/midi_sender/midi_script.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <sstream>

namespace {

// Accepts a word only if strtol uses it up entirely, so "12x" fails. errno is cleared first
// because strtol sets it on overflow but never resets it.
bool readNumber(const std::string& word, long low, long high, int base, long& value) {
  if (word.empty()) return false;
  char* end = nullptr;
  errno = 0;
  value = std::strtol(word.c_str(), &end, base);
  return errno == 0 && *end == '\0' && value >= low && value <= high;
}

bool readDataByte(std::istringstream& in, const char* what, unsigned char& byte, std::string& error) {
  std::string word;
  long value = 0;
  if (!(in >> word) || !readNumber(word, 0, 127, 10, value)) {
    error = std::string(what) + " must be a number from 0 to 127";
    return false;
  }
  byte = static_cast<unsigned char>(value);
  return true;
}

bool readSeconds(std::istringstream& in, const char* what, double& seconds, std::string& error) {
  std::string word;
  char* end = nullptr;
  if (in >> word) seconds = std::strtod(word.c_str(), &end);
  // end stays null when the word is missing, so that case fails here too. The isfinite test
  // refuses "inf" and "nan", which strtod accepts.
  if (end == nullptr || *end != '\0' || !std::isfinite(seconds) || seconds < 0.0) {
    error = std::string(what) + " needs a number of seconds";
    return false;
  }
  return true;
}

bool noMore(std::istringstream& in, std::string& error) {
  std::string extra;
  if (in >> extra) {
    error = "unexpected '" + extra + "'";
    return false;
  }
  return true;
}

}  // namespace

bool parseScriptLine(const std::string& line, ScriptStep& step, std::string& error) {
  // Clears what an earlier line left behind. A blank or comment line returns true with kNothing;
  // after a failure the step may be half filled, so callers must check the result first.
  step = ScriptStep();
  std::istringstream in(line);
  std::string command;
  if (!(in >> command) || command[0] == '#') return true;

  if (command == "wait") {
    if (!readSeconds(in, "wait", step.seconds, error)) return false;
    step.kind = ScriptStep::kWait;
    return noMore(in, error);
  }
  if (command == "flood") {
    std::string word;
    char* end = nullptr;
    if (in >> word) step.rate = std::strtod(word.c_str(), &end);
    // More than a JACK period can carry would only be dropped on the way.
    if (end == nullptr || *end != '\0' || !(step.rate > 0.0 && step.rate <= 20000.0)) {
      error = "flood needs a rate from above 0 to 20000 messages a second";
      return false;
    }
    if (!readSeconds(in, "flood", step.seconds, error)) return false;
    // The seed is optional: without it hasSeed stays false and the caller's stream carries on
    // where it was.
    if (in >> word) {
      long seed = 0;
      if (!readNumber(word, 0, 0xFFFFFFFFL, 10, seed)) {
        error = "the flood's seed must be a number from 0 to 4294967295";
        return false;
      }
      step.hasSeed = true;
      step.seed = static_cast<std::uint32_t>(seed);
    }
    step.kind = ScriptStep::kFlood;
    return noMore(in, error);
  }
  if (command == "on" || command == "off") {
    unsigned char note = 0;
    unsigned char velocity = 0;
    if (!readDataByte(in, "note", note, error)) return false;
    if (command == "on" && !readDataByte(in, "velocity", velocity, error)) return false;
    step.kind = ScriptStep::kSend;
    // "on 60 100" gives 90 3C 64; "off 60" reads no velocity and gives 80 3C 00.
    step.bytes = {static_cast<unsigned char>(command == "on" ? 0x90 : 0x80), note, velocity};
    return noMore(in, error);
  }
  if (command == "cc") {
    unsigned char controller = 0;
    unsigned char value = 0;
    if (!readDataByte(in, "controller", controller, error)) return false;
    if (!readDataByte(in, "value", value, error)) return false;
    step.kind = ScriptStep::kSend;
    step.bytes = {0xB0, controller, value};
    return noMore(in, error);
  }
  if (command == "raw") {
    std::string word;
    // Reads to the end of the line, so noMore has nothing left to check.
    while (in >> word) {
      long value = 0;
      if (!readNumber(word, 0, 255, 16, value)) {
        error = "raw bytes are hexadecimal, 00 to ff: '" + word + "'";
        return false;
      }
      step.bytes.push_back(static_cast<unsigned char>(value));
    }
    if (step.bytes.empty()) {
      error = "raw needs at least one byte";
      return false;
    }
    step.kind = ScriptStep::kSend;
    return true;
  }
  error = "unknown command '" + command + "'";
  return false;
}
