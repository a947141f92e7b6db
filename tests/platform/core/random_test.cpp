/*
 * Checks integer draws from a generator whose state is shared and static, so each test seeds it
 * before drawing and gets the same numbers on each run. Covered are inclusive bounds,
 * repeatability, and ranges that are single-valued, reversed or as wide as int.
 */
#include "platform/core/random.h"

#include <gtest/gtest.h>

#include <climits>
#include <set>
#include <vector>

using namespace zl;

TEST(Random, RangeIncludesBothEnds) {
  Random::Seed(7);
  std::set<int> seen;
  for (int i = 0; i < 2000; ++i) {
    int v = Random::Range(-2, 3);
    ASSERT_GE(v, -2);
    ASSERT_LE(v, 3);
    seen.insert(v);
  }
  // Set equality fails if even one of the six values never came up, so both ends must really be
  // drawn.
  EXPECT_EQ(seen, (std::set<int>{-2, -1, 0, 1, 2, 3}));
}

TEST(Random, SameSeedGivesTheSameSequence) {
  auto draw = [](uint64_t seed) {
    Random::Seed(seed);
    std::vector<int> v;
    for (int i = 0; i < 50; ++i) v.push_back(Random::Range(0, 1000000));
    return v;
  };
  EXPECT_EQ(draw(42), draw(42));
  EXPECT_NE(draw(42), draw(43));
}

TEST(Random, EdgeRanges) {
  Random::Seed(1);
  EXPECT_EQ(Random::Range(5, 5), 5);
  for (int i = 0; i < 200; ++i) {
    int v = Random::Range(5, 1);  // ends in either order
    ASSERT_GE(v, 1);
    ASSERT_LE(v, 5);
  }
  std::set<int> halves;
  for (int i = 0; i < 200; ++i) halves.insert(Random::Range(INT_MIN, INT_MAX) < 0 ? -1 : 1);
  EXPECT_EQ(halves.size(), 2u);  // the full range does not overflow into one half
}
