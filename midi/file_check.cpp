/*
 * Walks each track chunk of a MIDI file in memory and returns the first fault as text, or an empty
 * string. checkMidiTracks steps from chunk to chunk and gives each one's byte range to a fresh
 * TrackWalk, which reads pairs of delta-time and event through one shared cursor, `at`. A failing
 * step stores its reason through refuse and returns false, and check hands that reason back.
 */
#include "midi/file_check.h"

#include <cstdint>

namespace {

constexpr unsigned char kMeta = 0xFF;
constexpr unsigned char kSysEx = 0xF0;
constexpr unsigned char kSysExGoesOn = 0xF7;
constexpr unsigned char kTempo = 0x51;

// The caller must have made sure that `bytes` bytes are there; up to four fit the result. 01 E0
// gives (1 << 8) | 0xE0 = 480.
std::uint32_t bigEndian(const unsigned char* p, int bytes) {
  std::uint32_t value = 0;
  for (int i = 0; i < bytes; ++i) value = (value << 8) | p[i];
  return value;
}

// One track's events, from `at` to `end`, read as the library reads them.
class TrackWalk {
 public:
  TrackWalk(const unsigned char* bytes, std::size_t at, std::size_t end, unsigned track)
      : bytes(bytes), at(at), end(end), track(track) {}

  std::string check() {
    while (at < end) {
      std::uint32_t delta = 0;
      if (!variableLength(delta, "a delta-time")) return error;
      if (!event()) return error;
    }
    return {};
  }

 private:
  bool refuse(const std::string& what) {
    error = what + " in track " + std::to_string(track + 1) + " at byte " + std::to_string(at);
    return false;
  }

  // Seven bits a byte, high bit set on all but the last: 81 48 gives (1 << 7) | 0x48 = 200.
  bool variableLength(std::uint32_t& value, const char* what) {
    value = 0;
    for (int i = 0; i < kLongestVariableLength; ++i) {
      if (at >= end) return refuse(std::string(what) + " that runs past the end of its track");
      const unsigned char b = bytes[at++];
      value = (value << 7) | (b & 0x7F);
      if ((b & 0x80) == 0) return true;
    }
    // Back onto the fourth byte, so the reason names the last byte read and not the one after it.
    --at;
    return refuse(std::string(what) + " longer than four bytes");
  }

  // `count` bytes of the event, all inside the track.
  bool take(std::uint32_t count, const char* what) {
    // Compared by subtraction: `at` never passes `end`, so this cannot wrap, while `at + count`
    // could with a 32-bit size_t.
    if (count > end - at) return refuse(std::string(what) + " that runs past the end of its track");
    at += count;
    return true;
  }

  bool event() {
    // The delta-time just read may have used up the track's last byte.
    if (at >= end) return refuse("a delta-time with no event after it");
    const unsigned char status = bytes[at];
    if (status == kMeta) {
      ++at;
      runningStatus = 0;  // as the library does: no running status past a meta event
      if (at >= end) return refuse("a meta event that runs past the end of its track");
      const unsigned char type = bytes[at++];
      std::uint32_t length = 0;
      if (!variableLength(length, "a meta event's length")) return false;
      if (type == kTempo && length != 3)
        return refuse("a tempo event of " + std::to_string(length) + (length == 1 ? " byte" : " bytes") + ", not 3,");
      return take(length, "a meta event");
    }
    if (status == kSysEx || status == kSysExGoesOn) {
      ++at;
      runningStatus = 0;
      std::uint32_t length = 0;
      if (!variableLength(length, "a SysEx's length")) return false;
      return take(length, "a SysEx");
    }
    // F0, F7 and FF were handled above, so this leaves F1 to F6 and F8 to FE.
    if (status > kSysEx) return refuse("a system message (" + hex(status) + ")");
    if (status & 0x80) {
      ++at;
      runningStatus = status;
    } else if (runningStatus == 0) {
      return refuse("a data byte with no status before it");
    }
    // Under running status the byte at `at` is already data and was not stepped over, so the count
    // is the same either way: after 90 3C 40, a following 3E 40 is again two bytes.
    const unsigned kind = runningStatus & 0xF0;
    const std::uint32_t data = kind == 0xC0 || kind == 0xD0 ? 1 : 2;
    return take(data, "a channel message");
  }

  static std::string hex(unsigned char b) {
    const char digits[] = "0123456789ABCDEF";
    return std::string("0x") + digits[b >> 4] + digits[b & 0x0F];
  }

  const unsigned char* bytes;
  std::size_t at;
  std::size_t end;
  unsigned track;
  // 0 means none is in force; each track starts so, having its own TrackWalk.
  unsigned char runningStatus = 0;
  std::string error;
};

}  // namespace

std::string checkMidiTracks(const unsigned char* bytes, std::size_t size) {
  constexpr std::size_t kChunkHeader = 8;
  constexpr std::uint32_t kHeaderLength = 6;
  if (size < kChunkHeader + kHeaderLength) return {};
  if (bigEndian(bytes, 4) != bigEndian(reinterpret_cast<const unsigned char*>("MThd"), 4)) return {};
  if (bigEndian(bytes + 4, 4) != kHeaderLength) return {};
  const unsigned tracks = bigEndian(bytes + 10, 2);
  std::size_t at = kChunkHeader + kHeaderLength;
  for (unsigned t = 0; t < tracks; ++t) {
    // `at` never exceeds `size`, as every length is checked before it is added, so the subtraction
    // cannot wrap.
    if (size - at < kChunkHeader) return {};
    if (bigEndian(bytes + at, 4) != bigEndian(reinterpret_cast<const unsigned char*>("MTrk"), 4)) return {};
    const std::uint32_t length = bigEndian(bytes + at + 4, 4);
    at += kChunkHeader;
    if (length > size - at)
      return "track " + std::to_string(t + 1) + " says it has " + std::to_string(length) +
             " bytes, more than the file holds";
    const std::string error = TrackWalk(bytes, at, at + length, t).check();
    if (!error.empty()) return error;
    at += length;
  }
  return {};
}
