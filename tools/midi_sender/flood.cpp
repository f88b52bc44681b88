#include "tools/midi_sender/flood.h"

void FloodGenerator::reseed(std::uint32_t seed) {
  // Spread small seeds over the state, so seeds 1 and 2 do not start alike.
  state = (static_cast<std::uint64_t>(seed) + 1) * 0x9E3779B97F4A7C15ull;
}

// splitmix64: the stream must not depend on the C++ library's
// distributions, which differ between implementations.
std::uint32_t FloodGenerator::draw(std::uint32_t count) {
  state += 0x9E3779B97F4A7C15ull;
  std::uint64_t z = state;
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  z ^= z >> 31;
  return static_cast<std::uint32_t>((z >> 32) % count);
}

std::vector<unsigned char> FloodGenerator::next() {
  const auto data = [this] { return static_cast<unsigned char>(draw(128)); };
  const auto noteStatus = [this] { return static_cast<unsigned char>(0x80 + draw(32)); };
  const std::uint32_t kind = draw(100);
  if (kind < 70) return {noteStatus(), data(), data()};  // note-on or note-off, any channel
  if (kind < 78) return {0xF8};                           // timing clock
  if (kind < 84) return {0xFE};                           // active sensing
  if (kind < 90) return {static_cast<unsigned char>(0xF0 + draw(16))};
  if (kind < 95) return {noteStatus()};                   // cut off after the status
  return {noteStatus(), data()};                          // cut off after the note
}
