// One line of a performance script, parsed. The script language:
//   # comment, or a blank line     ignored
//   wait SECONDS                   pause
//   on NOTE VELOCITY               note-on, first channel
//   off NOTE                       note-off, first channel
//   cc CONTROLLER VALUE            control change, first channel (cc 64 127:
//                                  the sustain pedal down)
//   raw HEX HEX ...                any bytes, each given in hexadecimal
//   flood RATE SECONDS [SEED]      RATE messages a second for SECONDS, of every
//                                  kind (see flood.h); with SEED the stream
//                                  starts over from that seed
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct ScriptStep {
  enum Kind { kNothing, kWait, kSend, kFlood };
  Kind kind = kNothing;
  double seconds = 0.0;
  std::vector<unsigned char> bytes;
  double rate = 0.0;  // flood: messages a second
  bool hasSeed = false;
  std::uint32_t seed = 0;
};

// Parses one line into step. On a malformed line returns false and puts the
// reason in error.
bool parseScriptLine(const std::string& line, ScriptStep& step, std::string& error);
