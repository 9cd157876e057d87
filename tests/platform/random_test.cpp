/*
 * Checks the 15-bit generator against literal values, then its range and mean over a million
 * draws, resuming from a saved state, and the shared generator behind seed_rand15 and rand15.
 */
#include "platform/random.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

std::vector<int> draw(random15& g, int n) {
  std::vector<int> out;
  for (int i = 0; i < n; ++i) out.push_back(g.next());
  return out;
}

const std::vector<int> from_seed_1 = {41, 18467, 6334, 26500, 19169};

}  // namespace

TEST(Random15, KnownSequences) {
  random15 by_default;
  EXPECT_EQ(draw(by_default, 5), from_seed_1);

  random15 reseeded(12345);
  // Moves the state off its seed first, so the match below shows that seed() replaces the state
  // completely.
  reseeded.next();
  reseeded.seed(1);
  EXPECT_EQ(draw(reseeded, 5), from_seed_1);

  // state 0 -> 2531011 -> 2531011 >> 16 = 38
  random15 zero(0);
  EXPECT_EQ(zero.next(), 38);
  // 0xFFFFFFFF * 214013 + 2531011 wraps to 2316998 -> 35
  random15 top(0xFFFFFFFFu);
  EXPECT_EQ(top.next(), 35);
}

TEST(Random15, StaysInFifteenBitsAndReachesBothEnds) {
  random15 g(7);
  int lo = random15::max_value, hi = 0;
  long long sum = 0;
  const int n = 1000000;
  for (int i = 0; i < n; ++i) {
    const int v = g.next();
    ASSERT_GE(v, 0);
    ASSERT_LE(v, 32767);
    lo = v < lo ? v : lo;
    hi = v > hi ? v : hi;
    sum += v;
  }
  EXPECT_EQ(lo, 0);
  EXPECT_EQ(hi, 32767);
  // Uniform values from 0 to 32767 have a deviation near 9459, so the mean of a million strays by
  // about 9.5; 100 leaves ample room.
  EXPECT_NEAR(static_cast<double>(sum) / n, 16383.5, 100.0);
}

TEST(Random15, StateResumesASequence) {
  random15 a(99);
  // draw takes its generator by reference, so this advances a itself by ten steps.
  draw(a, 10);
  random15 b(a.state());
  EXPECT_EQ(draw(a, 5), draw(b, 5));
}

TEST(Random15, SharedGenerator) {
  seed_rand15(1);
  std::vector<int> got;
  for (int i = 0; i < 2; ++i) got.push_back(rand15());
  random15 local(5);  // other generators do not disturb the shared one
  local.next();
  for (int i = 0; i < 3; ++i) got.push_back(rand15());
  EXPECT_EQ(got, from_seed_1);

  seed_rand15(1);
  EXPECT_EQ(rand15(), 41);
}
