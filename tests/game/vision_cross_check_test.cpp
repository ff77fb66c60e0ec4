#include "game/vision_cross_check.h"

#include <gtest/gtest.h>

#include <memory>

#include "game/game_state.h"
#include "support/cross_checked_matches.h"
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
  // Past the first Moon turns (4 to 6), where sight narrows.
  test::expectCrossCheckedMatchesPlayTheSame<ScopedVisionCrossCheck>(*catalogue, 1, 12, 9);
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
