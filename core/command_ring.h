// A fixed ring of commands from one producer thread to one consumer thread.
// Neither side waits, locks or allocates: the producer publishes a slot with
// a release store of its write index, the consumer frees it with a release
// store of its read index.
#pragma once

#include <atomic>
#include <cstdint>

template <typename Command, std::uint32_t Capacity>
class CommandRing {
  static_assert(Capacity > 0 && (Capacity & (Capacity - 1)) == 0,
                "the capacity must be a power of two so the indices may wrap");

 public:
  // Producer side. A full ring keeps what it holds and refuses the new command.
  bool push(const Command& c) {
    const std::uint32_t w = write.load(std::memory_order_relaxed);
    const std::uint32_t r = read.load(std::memory_order_acquire);
    if (w - r == Capacity) return false;
    slots[w % Capacity] = c;
    write.store(w + 1, std::memory_order_release);
    return true;
  }

  // Consumer side. False when nothing waits.
  bool pop(Command& c) {
    const std::uint32_t r = read.load(std::memory_order_relaxed);
    const std::uint32_t w = write.load(std::memory_order_acquire);
    if (r == w) return false;
    c = slots[r % Capacity];
    read.store(r + 1, std::memory_order_release);
    return true;
  }

 private:
  // Apart on their own cache lines, so the two threads do not fight over one.
  alignas(64) std::atomic<std::uint32_t> write{0};
  alignas(64) std::atomic<std::uint32_t> read{0};
  Command slots[Capacity] = {};
};
