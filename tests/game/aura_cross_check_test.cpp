#include <gtest/gtest.h>

#include <cstdint>
#include <memory>

#include "game/core/systems/aura_system.h"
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
    test::installHeadlessLogWatch();
  }
  static void TearDownTestSuite() { catalogue.reset(); }

  static inline std::shared_ptr<const test::HeadlessCatalogue> catalogue;
};

TEST_F(AuraCrossCheck, FindsNoDifferenceInSeededComputerMatches) {
  constexpr std::uint64_t kAuraSeeds = 12;
  constexpr int kAuraTurns = 9;
  for (std::uint64_t seed = 101; seed < 101 + kAuraSeeds; ++seed) {
    SCOPED_TRACE(seed);
    const test::HeadlessMatchResult unchecked =
        test::playHeadlessMatch(*catalogue, {.seed = seed, .turnCap = kAuraTurns});
    test::HeadlessMatchResult checked;
    {
      const ScopedAuraCrossCheck on;
      checked = test::playHeadlessMatch(*catalogue, {.seed = seed, .turnCap = kAuraTurns});
    }
    EXPECT_EQ(checked.failure, "");
    EXPECT_TRUE(checked.exceptionLines.empty()) << checked.exceptionLines.front();
    EXPECT_GT(checked.actions, 0u);
    // The check itself changes nothing of the match.
    EXPECT_EQ(checked.actionLogHash, unchecked.actionLogHash);
    EXPECT_EQ(checked.fingerprint, unchecked.fingerprint);
  }
}

}  // namespace
}  // namespace zv
