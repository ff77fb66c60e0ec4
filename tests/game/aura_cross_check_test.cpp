#include <gtest/gtest.h>

#include <memory>

#include "game/core/systems/aura_system.h"
#include "support/cross_checked_matches.h"
#include "support/headless_match.h"

// A recalculation of the auras rebuilds only the units whose auras changed; the cross-check
// rebuilds every unit the old way after every recalculation and raises on any difference. Seeded
// computer matches give it castles' and units' auras over moves, summons, deaths and turn ends.
namespace zv {
namespace {

class AuraCrossCheck : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    catalogue = test::HeadlessCatalogue::load();
    watch = std::make_unique<test::ScopedHeadlessLogWatch>();
  }
  static void TearDownTestSuite() {
    watch.reset();
    catalogue.reset();
  }

  static inline std::shared_ptr<const test::HeadlessCatalogue> catalogue;
  static inline std::unique_ptr<test::ScopedHeadlessLogWatch> watch;
};

TEST_F(AuraCrossCheck, FindsNoDifferenceInSeededComputerMatches) {
  test::expectCrossCheckedMatchesPlayTheSame<ScopedAuraCrossCheck>(*catalogue, 101, 12, 9);
}

}  // namespace
}  // namespace zv
