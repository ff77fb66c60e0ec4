/*
 * Pins the generator's output for fixed seeds and checks its bounds, its copies and its restoring
 * from a seed and a position. A generator is a plain value: copying it forks the sequence, and
 * comparing two tells whether they stand at the same point. Several tests use that to show whether
 * a call has drawn anything.
 */
#include "core/random/random.h"

#include <gtest/gtest.h>

#include <numeric>
#include <vector>

namespace zv {
namespace {

// Golden values: any change to the generator changes every seeded match, so these are pinned.
TEST(Random, Seed42GivesThePinnedSequence) {
  Random random(42);
  EXPECT_EQ(random.nextU64(), 0x15780b2e0c2ec716ULL);
  EXPECT_EQ(random.nextU64(), 0x6104d9866d113a7eULL);
  EXPECT_EQ(random.nextU64(), 0xae17533239e499a1ULL);
}

TEST(Random, TheTenThousandthDrawOfSeed42IsPinned) {
  Random random(42);
  // Throws away 9999 draws so that the next one is number 10000, where a slow drift in the state
  // would show.
  for (int i = 0; i < 9999; ++i) random.nextU64();
  EXPECT_EQ(random.nextU64(), 0xeed6344df08981a9ULL);
}

TEST(Random, BoundedDrawsAndShuffleOfSeed42ArePinned) {
  Random dice(42);
  std::vector<std::int64_t> rolls;
  for (int i = 0; i < 10; ++i) rolls.push_back(dice.nextInt(6));
  EXPECT_EQ(rolls, (std::vector<std::int64_t>{0, 0, 5, 5, 4, 0, 4, 3, 4, 5}));

  Random shuffler(42);
  std::vector<int> deck(10);
  std::iota(deck.begin(), deck.end(), 0);
  shuffler.shuffle(deck);
  EXPECT_EQ(deck, (std::vector<int>{7, 3, 8, 9, 5, 6, 4, 1, 0, 2}));

  EXPECT_DOUBLE_EQ(Random(42).nextDouble(), 0.08386297105988216);
}

TEST(Random, DerivedGeneratorsArePinnedAndIndependentOfTheMatchGenerator) {
  EXPECT_EQ(Random::deriveSeed(42, "berserk"), 0xa3f7a836672376f4ULL);
  EXPECT_EQ(Random::derive(42, "berserk"), Random::derive(42, "berserk"));
  EXPECT_NE(Random::derive(42, "berserk").nextU64(), Random(42).nextU64());
  EXPECT_NE(Random::derive(42, "berserk").nextU64(), Random::derive(42, "end_of_battle").nextU64());
}

TEST(Random, RangesStayWithinBoundsAndDegenerateBoundsDrawNothing) {
  Random random(7);
  for (int i = 0; i < 10000; ++i) {
    const auto n = random.nextInt(3);
    ASSERT_GE(n, 0);
    ASSERT_LT(n, 3);
    const auto r = random.nextIntInRange(-2, 2);
    ASSERT_GE(r, -2);
    ASSERT_LE(r, 2);
    const double d = random.nextDouble();
    ASSERT_GE(d, 0.0);
    ASSERT_LT(d, 1.0);
  }
  // A snapshot of the state. Bounds of zero or less give 0 and the reversed range 4 to 1 gives its
  // lower bound, all without a draw, so the generator must still equal the copy.
  const Random before = random;
  EXPECT_EQ(random.nextInt(0), 0);
  EXPECT_EQ(random.nextInt(-5), 0);
  EXPECT_EQ(random.nextIntInRange(4, 1), 4);
  EXPECT_EQ(random, before);
}

TEST(Random, ACopyContinuesTheSameSequence) {
  Random a(99);
  a.nextU64();
  Random b = a;
  EXPECT_EQ(a.nextU64(), b.nextU64());
}

TEST(Random, SeedAndPositionRestoreAGeneratorMidSequence) {
  Random original = Random::derive(7, "berserk");
  std::vector<int> cards{1, 2, 3, 4, 5, 6, 7, 8};
  original.shuffle(cards);
  original.nextIntInRange(-3, 9);
  // Seed and position alone must rebuild a derived generator, whatever number of draws the shuffle
  // and the range took.
  Random restored = Random::atPosition(original.seed(), original.position());
  EXPECT_EQ(restored, original);
  EXPECT_EQ(restored.nextU64(), original.nextU64());
  EXPECT_EQ(Random(5).position(), 0u);
}

}  // namespace
}  // namespace zv
