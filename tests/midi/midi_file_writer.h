// Writes small standard MIDI files for the tests: tracks of (delta ticks,
// raw event bytes), so running status and odd events are written as given.
#pragma once

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

namespace midi_test {

using Bytes = std::vector<unsigned char>;

struct Event {
  // Ticks since the event before it in the same track, not since the track's start.
  std::uint32_t delta;
  Bytes bytes;
};

// Seven bits a byte, the high bit set on all but the last: 480 splits into 3 and 0x60 and is
// written 83 60. The low group is taken first, hence the reversal; zero still gives one byte.
inline void putVariableLength(Bytes& out, std::uint32_t value) {
  Bytes reversed{static_cast<unsigned char>(value & 0x7F)};
  while ((value >>= 7) != 0) reversed.push_back(static_cast<unsigned char>(0x80 | (value & 0x7F)));
  out.insert(out.end(), reversed.rbegin(), reversed.rend());
}

inline void putBigEndian(Bytes& out, std::uint32_t value, int bytes) {
  for (int i = bytes - 1; i >= 0; --i) out.push_back(static_cast<unsigned char>(value >> (8 * i)));
}

// The body is built first because its byte count goes before it. No end of track is added, so a
// caller can leave it out.
inline Bytes track(const std::vector<Event>& events) {
  Bytes body;
  for (const Event& e : events) {
    putVariableLength(body, e.delta);
    body.insert(body.end(), e.bytes.begin(), e.bytes.end());
  }
  Bytes out{'M', 'T', 'r', 'k'};
  putBigEndian(out, static_cast<std::uint32_t>(body.size()), 4);
  out.insert(out.end(), body.begin(), body.end());
  return out;
}

inline Bytes midiFile(int format, std::uint16_t division, const std::vector<Bytes>& tracks) {
  // The 6 is the size of the three two-byte fields that follow.
  Bytes out{'M', 'T', 'h', 'd', 0, 0, 0, 6};
  putBigEndian(out, static_cast<std::uint32_t>(format), 2);
  putBigEndian(out, static_cast<std::uint32_t>(tracks.size()), 2);
  putBigEndian(out, division, 2);
  for (const Bytes& t : tracks) out.insert(out.end(), t.begin(), t.end());
  return out;
}

// The value takes three bytes, high first: 500000 becomes 07 A1 20.
inline Bytes tempo(std::uint32_t microsPerQuarter) {
  return {0xFF, 0x51, 0x03, static_cast<unsigned char>(microsPerQuarter >> 16),
          static_cast<unsigned char>(microsPerQuarter >> 8), static_cast<unsigned char>(microsPerQuarter)};
}
inline Bytes endOfTrack() { return {0xFF, 0x2F, 0x00}; }

inline void writeFile(const std::string& path, const Bytes& bytes) {
  // The temporary stream closes as this statement ends, so the bytes are flushed before a caller
  // reads the file.
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                              static_cast<std::streamsize>(bytes.size()));
}

}  // namespace midi_test
