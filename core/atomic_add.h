// An add to a shared float that no other thread's store can be lost under.
// A load, then a store of the sum, lets a store made in between (the
// window thread's reset of the growth to 0 when a tree is done, say) be
// overwritten by a sum of the value from before it. C++17 has no fetch_add
// for atomic<float>: a compare-exchange loop gives the same, and computes
// each sum as float(double(old) + increment), as the plain add did, so the
// values stepped through are the same to the last bit.
#pragma once

#include <atomic>

// Replaces `value` by next(old) in one step; returns the new value.
template <typename Next>
float updateAtomic(std::atomic<float>& value, Next next) {
  float old = value.load();
  float updated = 0.0f;
  do {
    updated = next(old);
  } while (!value.compare_exchange_weak(old, updated));
  return updated;
}

// Adds `increment` to `value` in one step; returns the new value.
inline float addToAtomic(std::atomic<float>& value, double increment) {
  return updateAtomic(value, [increment](float old) { return static_cast<float>(static_cast<double>(old) + increment); });
}
