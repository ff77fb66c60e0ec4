/*
 * Checks int arithmetic that stops at the ends of the int range instead of overflowing. Pairs of
 * operands run through add, subtract and multiply, followed by narrowing from 64 bits and sums of
 * several numbers.
 */
#include "core/math/saturating.h"
#include "support/param_names.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

namespace zv {
namespace {

constexpr int kMax = std::numeric_limits<int>::max();
constexpr int kMin = std::numeric_limits<int>::min();

struct PairCase {
  int a;
  int b;
  int sum;
  int difference;
  int product;
  friend void PrintTo(const PairCase& c, std::ostream* out) { *out << c.a << " and " << c.b; }
};

class SaturatingPairs : public ::testing::TestWithParam<PairCase> {};

TEST_P(SaturatingPairs, HoldAtTheEndsOfTheIntRange) {
  const auto& c = GetParam();
  EXPECT_EQ(saturatingAdd(c.a, c.b), c.sum);
  EXPECT_EQ(saturatingSub(c.a, c.b), c.difference);
  EXPECT_EQ(saturatingMul(c.a, c.b), c.product);
}

// Expected values are the exact results moved to the nearest end. For kMin and -1 the product
// would be 2147483648, one above kMax, so kMax is expected.
INSTANTIATE_TEST_SUITE_P(Pairs, SaturatingPairs,
                         ::testing::Values(PairCase{2, 3, 5, -1, 6}, PairCase{kMax, 1, kMax, kMax - 1, kMax},
                                           PairCase{kMin, -1, kMin, kMin + 1, kMax},
                                           PairCase{kMin, kMin, kMin, 0, kMax}, PairCase{kMax, kMin, -1, kMax, kMin},
                                           PairCase{0, kMin, kMin, kMax, 0}, PairCase{kMax, kMax, kMax, 0, kMax},
                                           PairCase{-7, 2, -5, -9, -14}),
                         zv::test::printedName);

TEST(Saturating, WideNumbersComeToTheNearestEnd) {
  EXPECT_EQ(saturateToInt(std::numeric_limits<std::int64_t>::max()), kMax);
  EXPECT_EQ(saturateToInt(std::numeric_limits<std::int64_t>::min()), kMin);
  // The braces make the addition 64-bit; in plain int, kMax + 1 would itself overflow.
  EXPECT_EQ(saturateToInt(std::int64_t{kMax} + 1), kMax);
  EXPECT_EQ(saturateToInt(-42), -42);
}

TEST(Saturating, ASumIsHeldOnceAtTheEnd) {
  EXPECT_EQ(saturatingSum(kMax, kMax, -kMax), kMax);
  // The exact total is 2 * 2147483647 - 2 * 2147483648 = -2. Holding after each step would give
  // kMax, kMax, -1 and then kMin.
  EXPECT_EQ(saturatingSum(kMax, kMax, kMin, kMin), -2);
  EXPECT_EQ(saturatingSum(kMin, kMin, kMin), kMin);
  EXPECT_EQ(saturatingSum(1, 2, 3), 6);
  EXPECT_EQ(saturatingSum(), 0);
  static_assert(saturatingAdd(kMax, 1) == kMax, "usable in constant expressions");
}

}  // namespace
}  // namespace zv
