// A stream of MIDI messages of every kind a busy or broken source can send:
// note-ons and note-offs on all sixteen channels with any note and velocity,
// clock and active-sensing bytes, stray system bytes and messages cut short.
// The same seed always gives the same stream.
#pragma once

#include <cstdint>
#include <vector>

class FloodGenerator {
 public:
  explicit FloodGenerator(std::uint32_t seed = 1) { reseed(seed); }
  void reseed(std::uint32_t seed);

  // The next message's bytes, one to three of them.
  std::vector<unsigned char> next();

 private:
  std::uint32_t draw(std::uint32_t count);  // 0 to count - 1
  std::uint64_t state = 0;
};
