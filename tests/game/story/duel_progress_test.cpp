/*
 * Pins how duel experience turns into levels and how the result is stored. The first tests cover
 * the cost curve and addExp, including amounts near the integer limit. The fixture then swaps in
 * in-memory preferences and runs the asynchronous load and save on a virtual scheduler, checking
 * range limits and unusable values. The last test uses a store that fails, where loading falls
 * back to a new progress.
 */
#include "game/story/duel_progress.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <vector>

#include "core/async/virtual_scheduler.h"
#include "core/async/wait.h"
#include "core/log/log_capture.h"
#include "core/platform/preferences.h"
#include "support/failing_preferences.h"
#include "support/param_names.h"

namespace zv {
namespace {

TEST(DuelProgress, TheCurveGrowsByATenthALevelUpToLevelOneHundred) {
  // Each value is 100 times 1.1 to the power of level - 1, rounded to the nearest integer.
  // Rounding step by step would drift: level 8 costs 195, and a tenth more is 214.5, yet level 9
  // costs 214.
  const std::vector<std::int64_t> firstTwelve = {100, 110, 121, 133, 146, 161, 177, 195, 214, 236, 259, 285};
  for (std::size_t i = 0; i < firstTwelve.size(); ++i)
    EXPECT_EQ(DuelProgress::expForLevel(static_cast<std::int64_t>(i) + 1), firstTwelve[i]) << "level " << i + 1;
  EXPECT_EQ(DuelProgress::expForLevel(100), 1'252'783);
  // The cost stays flat above level 100, and levels below 1 cost the same as level 1.
  EXPECT_EQ(DuelProgress::expForLevel(5000), 1'252'783);
  EXPECT_EQ(DuelProgress::expForLevel(0), 100);
  EXPECT_EQ(DuelProgress::expForLevel(std::numeric_limits<std::int64_t>::min()), 100);
  EXPECT_EQ((DuelProgress{.level = 4, .exp = 120}).expToNext(), 133) << "the whole requirement, not what is left";
}

struct ExpCase {
  DuelProgress before;
  std::int64_t amount;
  DuelProgress after;
  std::int64_t gained;
  // GoogleTest finds this friend by argument-dependent lookup and prints the case with it instead
  // of its raw bytes.
  friend void PrintTo(const ExpCase& c, std::ostream* out) {
    *out << "level " << c.before.level << " exp " << c.before.exp << " add " << c.amount;
  }
};

class DuelProgressAddExp : public ::testing::TestWithParam<ExpCase> {};

TEST_P(DuelProgressAddExp, ClimbsAsManyLevelsAsTheExperiencePaysFor) {
  DuelProgress progress = GetParam().before;
  EXPECT_EQ(progress.addExp(GetParam().amount), GetParam().gained);
  EXPECT_EQ(progress, GetParam().after);
}

// With 250 from level 1, 100 pays for level 2 and 110 of the remaining 150 for level 3, which
// leaves 40. An exact payment climbs too: 130 + 3 meets the 133 of level 4 and leaves 0. Zero and
// negative amounts change nothing.
INSTANTIATE_TEST_SUITE_P(Amounts, DuelProgressAddExp,
                         ::testing::Values(ExpCase{{1, 0}, 100, {2, 0}, 1}, ExpCase{{1, 0}, 250, {3, 40}, 2},
                                           ExpCase{{1, 0}, 99, {1, 99}, 0}, ExpCase{{1, 50}, 0, {1, 50}, 0},
                                           ExpCase{{1, 50}, -20, {1, 50}, 0}, ExpCase{{4, 130}, 3, {5, 0}, 1},
                                           // Past the cap of a stored level: the next load brings it back.
                                           ExpCase{{1000, 0}, 1'252'783 * 2 + 5, {1002, 5}, 2}),
                         zv::test::printedName);

TEST(DuelProgress, AHugeAmountClimbsAtOnceWithoutOverflowing) {
  DuelProgress progress{.level = 99, .exp = 10};
  const auto gained = progress.addExp(std::numeric_limits<std::int64_t>::max());
  constexpr std::int64_t kMost = std::numeric_limits<std::int64_t>::max();
  // The sum saturates at the largest count, so the 10 already held are lost.
  const std::int64_t afterLevel99 = kMost - DuelProgress::expForLevel(99);
  // Level 99 is paid once at its own price. From level 100 on the price is constant, so a division
  // counts the levels and the remainder is what is left. That is about 7.4 trillion levels, far
  // too many to climb one at a time.
  EXPECT_EQ(gained, 1 + afterLevel99 / 1'252'783);
  EXPECT_EQ(progress.level, 99 + gained);
  EXPECT_EQ(progress.exp, afterLevel99 % 1'252'783);
}

// The process-wide preferences replaced for one test, and restored afterwards.
class DuelProgressStore : public ::testing::Test {
 protected:
  void SetUp() override { Preferences::setInstance(preferences); }
  void TearDown() override { Preferences::setInstance(nullptr); }

  DuelProgress load() { return runToCompletion(scheduler, DuelProgress::load()); }

  std::shared_ptr<MemoryPreferences> preferences = std::make_shared<MemoryPreferences>();
  VirtualScheduler scheduler;
};

TEST_F(DuelProgressStore, NothingStoredLoadsANewProgress) { EXPECT_EQ(load(), DuelProgress{}); }

TEST_F(DuelProgressStore, StoredValuesAreHeldToTheirRanges) {
  struct Stored {
    std::int64_t level;
    std::int64_t exp;
    DuelProgress loaded;
  };
  // Loading holds the level between 1 and 1000 and the experience between 0 and 2^30. It does not
  // turn stored experience into levels: the last row stays at level 3 although 121 would pay for
  // the next one.
  for (const auto& [level, exp, loaded] :
       {Stored{7, 55, {7, 55}}, Stored{0, 0, {1, 0}}, Stored{5000, 3, {1000, 3}}, Stored{2, -3, {2, 0}},
        Stored{3, std::int64_t{1} << 40, {3, std::int64_t{1} << 30}}}) {
    preferences->setInt(DuelProgress::kLevelKey, level);
    preferences->setInt(DuelProgress::kExpKey, exp);
    EXPECT_EQ(load(), loaded) << level << " / " << exp;
  }
  // The level 3 written by the last row is still stored, so a missing experience key counts as 0
  // without resetting the level.
  preferences->remove(DuelProgress::kExpKey);
  EXPECT_EQ(load(), (DuelProgress{3, 0}));
}

TEST_F(DuelProgressStore, AValueThatIsNoIntegerLoadsANewProgress) {
  // One unusable value discards both: the level 12 is valid here, but the experience is a string.
  preferences->setInt(DuelProgress::kLevelKey, 12);
  preferences->setString(DuelProgress::kExpKey, "40");
  EXPECT_EQ(load(), DuelProgress{});
  // A double is refused even when its value is whole.
  preferences->setDouble(DuelProgress::kLevelKey, 12.0);
  preferences->setInt(DuelProgress::kExpKey, 40);
  EXPECT_EQ(load(), DuelProgress{});
}

TEST_F(DuelProgressStore, SaveWritesBothKeysAndTheNextLoadReadsThem) {
  DuelProgress progress;
  progress.addExp(250);
  runToCompletion(scheduler, progress.save());
  // Reading the keys directly shows what save wrote, independently of load. The 250 added above
  // gives level 3 with 40 left.
  EXPECT_EQ(preferences->getInt(DuelProgress::kLevelKey), 3);
  EXPECT_EQ(preferences->getInt(DuelProgress::kExpKey), 40);
  EXPECT_EQ(load(), progress);
}

TEST(DuelProgressFailingStore, LoadsANewProgressAndDropsWritesWithoutALine) {
  Preferences::setInstance(std::make_shared<test::FailingPreferences>());
  VirtualScheduler scheduler;
  log::ScopedCapture capture;
  EXPECT_EQ(runToCompletion(scheduler, DuelProgress::load()), DuelProgress{});
  EXPECT_NO_THROW(runToCompletion(scheduler, (DuelProgress{.level = 9, .exp = 1}).save()));
  EXPECT_TRUE(capture.lines().empty());
  // There is no fixture to restore the preferences here, so this line must be reached. The checks
  // above are EXPECTs, which go on after a failure.
  Preferences::setInstance(nullptr);
}

}  // namespace
}  // namespace zv
