// One line of a performance script, parsed. The script language:
//   # comment, or a blank line     ignored
//   wait SECONDS                   pause
//   on NOTE VELOCITY               note-on, first channel
//   off NOTE                       note-off, first channel
//   raw HEX HEX ...                any bytes, each given in hexadecimal
#pragma once

#include <string>
#include <vector>

struct ScriptStep {
  enum Kind { kNothing, kWait, kSend };
  Kind kind = kNothing;
  double seconds = 0.0;
  std::vector<unsigned char> bytes;
};

// Parses one line into step. On a malformed line returns false and puts the
// reason in error.
bool parseScriptLine(const std::string& line, ScriptStep& step, std::string& error);
