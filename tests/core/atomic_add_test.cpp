// The add to a shared float: adds and stores from other threads are never
// lost under it, and each sum is the one the plain add made.
#include "core/atomic_add.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

// Whole numbers stay exact in a float up to 2^24: a lost add shows as a
// total short of the count.
TEST(AddToAtomic, NoAddIsLostBetweenThreads) {
  std::atomic<float> value{0.0f};
  constexpr int kThreads = 4;
  constexpr int kAdds = 200000;
  std::vector<std::thread> adders;
  for (int t = 0; t < kThreads; ++t)
    adders.emplace_back([&] {
      for (int i = 0; i < kAdds; ++i) addToAtomic(value, 1.0);
    });
  for (std::thread& t : adders) t.join();
  EXPECT_EQ(value.load(), static_cast<float>(kThreads * kAdds));
}

// The growth's steps of 0.01, 0.02 and 0.03 are counted by the value they
// reach: the same floats the plain add reached, step by step.
TEST(AddToAtomic, EachSumIsTheDoubleSumRoundedToAFloat) {
  for (const double step : {0.01, 0.02, 0.03}) {
    std::atomic<float> value{0.0f};
    float plain = 0.0f;
    for (int i = 0; i < 60; ++i) {
      plain = static_cast<float>(static_cast<double>(plain) + step);
      EXPECT_EQ(addToAtomic(value, step), plain) << step << " step " << i;
    }
    EXPECT_EQ(value.load(), plain);
  }
}

}  // namespace
