#include "game/vision_cross_check.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>

#include "game/game_state.h"
#include "support/headless_match.h"

// The match's vision is gathered over a flat table of the board's cells; the cross-check runs the
// full recomputation of old after every update and raises on any difference. Seeded computer
// matches, short ones, give it every kind of action: moves, summons, attacks, deaths, the Moon.
namespace zv {
namespace {

class VisionCrossCheck : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    catalogue = test::HeadlessCatalogue::load();
    test::installHeadlessLogWatch();
  }
  static void TearDownTestSuite() { catalogue.reset(); }

  static inline std::shared_ptr<const test::HeadlessCatalogue> catalogue;
};

TEST_F(VisionCrossCheck, FindsNoDifferenceInSeededComputerMatches) {
  constexpr std::uint64_t kSeeds = 12;
  // Past the first Moon turns (4 to 6), where sight narrows.
  constexpr int kTurns = 9;
  for (std::uint64_t seed = 1; seed <= kSeeds; ++seed) {
    SCOPED_TRACE(seed);
    test::HeadlessMatchResult unchecked;
    test::HeadlessMatchResult checked;
    unchecked = test::playHeadlessMatch(*catalogue, {.seed = seed, .turnCap = kTurns});
    {
      const ScopedVisionCrossCheck on;
      checked = test::playHeadlessMatch(*catalogue, {.seed = seed, .turnCap = kTurns});
    }
    EXPECT_EQ(checked.failure, "");
    EXPECT_TRUE(checked.exceptionLines.empty()) << checked.exceptionLines.front();
    EXPECT_GT(checked.actions, 0u);
    // The check itself changes nothing of the match.
    EXPECT_EQ(checked.actionLogHash, unchecked.actionLogHash);
    EXPECT_EQ(checked.fingerprint, unchecked.fingerprint);
  }
}

TEST_F(VisionCrossCheck, IsOffByDefaultAndTheScopeRestoresIt) {
  EXPECT_FALSE(visionCrossCheckEnabled());
  {
    const ScopedVisionCrossCheck on;
    EXPECT_TRUE(visionCrossCheckEnabled());
  }
  EXPECT_FALSE(visionCrossCheckEnabled());
}

}  // namespace
}  // namespace zv
