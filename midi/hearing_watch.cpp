/*
 * Counts whole channel messages in raw bytes, and tells when one running count has lagged behind
 * another for too long. follow sets the baseline that deaf subtracts, so it comes first for each
 * source.
 */
#include "midi/hearing_watch.h"

namespace {

// The data bytes a channel message of this status carries.
std::size_t dataBytes(unsigned char status) {
  const unsigned char kind = status & 0xF0;
  return kind == 0xC0 || kind == 0xD0 ? 1 : 2;
}

}  // namespace

std::uint64_t listenedMessages(const unsigned char* bytes, std::size_t size, int channel) {
  std::uint64_t count = 0;
  for (std::size_t i = 0; i < size; ++i) {
    const unsigned char status = bytes[i];
    if (status < 0x80 || status >= 0xF0) continue;
    if (channel >= 0 && (status & 0x0F) != channel) continue;
    const std::size_t data = dataBytes(status);
    if (i + data >= size) continue;
    bool whole = true;
    // A status byte among the data spoils this message, but the outer loop still reaches it and
    // tries it as a start.
    for (std::size_t d = 1; d <= data; ++d) whole = whole && bytes[i + d] < 0x80;
    if (whole) ++count;
  }
  return count;
}

void HearingWatch::follow(std::uint64_t delivered) {
  deliveredBefore = delivered;
  unmatched.clear();
}

bool HearingWatch::deaf(double now, std::optional<std::uint64_t> heard, std::uint64_t delivered) {
  if (!heard) {
    unmatched.clear();
    return false;
  }
  // Only a higher count is queued, so a repeated one keeps its first time and the front stays the
  // oldest.
  if (unmatched.empty() || *heard > unmatched.back().count) unmatched.push_back(Heard{now, *heard});
  const std::uint64_t got = delivered - deliveredBefore;
  while (!unmatched.empty() && unmatched.front().count <= got) unmatched.pop_front();
  return !unmatched.empty() && now - unmatched.front().at >= kDeafAfter;
}
