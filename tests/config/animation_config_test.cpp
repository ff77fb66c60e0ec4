/*
 * Checks how the animation configuration clamps, labels and announces its speed multiplier, and
 * how it scales durations by it. Every test works on the one shared instance, which the fixture
 * resets before and after each case so that no multiplier leaks into another test. Two value
 * tables drive the parameterised suites, while single tests cover a label between table rows and
 * the change notifications.
 */
#include "config/animation_config.h"
#include "support/param_names.h"

#include <gtest/gtest.h>

namespace zv {
namespace {

class AnimationConfigTest : public ::testing::Test {
 protected:
  void SetUp() override { AnimationConfig::resetInstance(); }
  void TearDown() override { AnimationConfig::resetInstance(); }
  AnimationConfig& config() { return AnimationConfig::instance(); }
};

struct SpeedCase {
  double requested;
  double stored;
  const char* label;
  // GoogleTest finds this overload by argument-dependent lookup and prints the multiplier instead
  // of the raw bytes of the struct.
  friend void PrintTo(const SpeedCase& c, std::ostream* out) { *out << "multiplier " << c.requested; }
};

class AnimationSpeedLabel : public AnimationConfigTest, public ::testing::WithParamInterface<SpeedCase> {};

TEST_P(AnimationSpeedLabel, StoresTheClampedMultiplierAndNamesIt) {
  config().setSpeedMultiplier(GetParam().requested);
  EXPECT_DOUBLE_EQ(config().speedMultiplier(), GetParam().stored);
  EXPECT_EQ(config().speedLabel(), GetParam().label);
}

// Outer rows pin the clamp: 0.01 is stored as 0.0625 and 3.0 as 2.0. Labels are not always the
// reciprocal: 0.1 reads "8x Fast", although 1 / 0.1 is 10.
INSTANTIATE_TEST_SUITE_P(Table, AnimationSpeedLabel,
                         ::testing::Values(SpeedCase{0.01, 0.0625, "16x Fast"}, SpeedCase{0.1, 0.1, "8x Fast"},
                                           SpeedCase{0.25, 0.25, "4x Fast"}, SpeedCase{0.4, 0.4, "2x Fast"},
                                           SpeedCase{0.75, 0.75, "1.3x Fast"}, SpeedCase{0.9, 0.9, "Normal"},
                                           SpeedCase{1.1, 1.1, "Normal"}, SpeedCase{1.5, 1.5, "0.67x Slow"},
                                           SpeedCase{3.0, 2.0, "0.5x Slow"}),
                         zv::test::printedName);

// Deliberate: between 1.1 and 1.5 the match runs slower, so the label reads "Slow", not "Fast".
TEST_F(AnimationConfigTest, MultiplierAboveNormalBelowOneAndAHalfIsLabelledSlow) {
  config().setSpeedMultiplier(1.25);
  EXPECT_EQ(config().speedLabel(), "0.8x Slow");
}

TEST_F(AnimationConfigTest, NotifiesOnlyWhenTheStoredValueChanges) {
  int notified = 0;
  auto sub = config().addListener([&] { ++notified; });
  // Expecting no call here relies on 1.0 being the value already stored after the reset.
  config().setSpeedMultiplier(1.0);
  EXPECT_EQ(notified, 0);
  config().setSpeedMultiplier(5.0);
  config().setSpeedMultiplier(2.5);  // clamps to the 2.0 already stored
  EXPECT_EQ(notified, 1);
  // NaN must be ignored: the stored 2.0 survives and listeners stay silent.
  config().setSpeedMultiplier(std::nan(""));
  EXPECT_EQ(notified, 1);
  EXPECT_DOUBLE_EQ(config().speedMultiplier(), 2.0);
}

struct DurationCase {
  double multiplier;
  std::int64_t movementStep;
  std::int64_t phaseAnnouncement;
  std::int64_t activationDisplay;
  friend void PrintTo(const DurationCase& c, std::ostream* out) { *out << "multiplier " << c.multiplier; }
};

class AnimationScaledDurations : public AnimationConfigTest, public ::testing::WithParamInterface<DurationCase> {};

TEST_P(AnimationScaledDurations, RoundHalvesAwayFromZero) {
  config().setSpeedMultiplier(GetParam().multiplier);
  EXPECT_EQ(config().movementStepDuration(), GetParam().movementStep);
  EXPECT_EQ(config().phaseAnnouncementDuration(), GetParam().phaseAnnouncement);
  EXPECT_EQ(config().activationDisplayDuration(), GetParam().activationDisplay);
}

// The 0.0625 row exercises the rounding: 200 * 0.0625 = 12.5 gives 13, where truncation or
// half-to-even would give 12, and 3000 * 0.0625 = 187.5 gives 188.
INSTANTIATE_TEST_SUITE_P(Table, AnimationScaledDurations,
                         ::testing::Values(DurationCase{1.0, 200, 1200, 3000}, DurationCase{0.5, 100, 600, 1500},
                                           DurationCase{0.0625, 13, 75, 188}, DurationCase{2.0, 400, 2400, 6000}),
                         zv::test::printedName);

}  // namespace
}  // namespace zv
