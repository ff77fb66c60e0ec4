#include "game/vision_cross_check.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "game/core/systems/aura_system.h"
#include "game/fingerprint_cross_check.h"
#include "game/game_state.h"
#include "support/cross_checked_matches.h"
#include "support/headless_match.h"

// The match's vision is gathered over a flat table of the board's cells from the sight lines kept
// since the last update; the cross-check runs the full recomputation of old after every update and
// raises on any difference. Seeded computer
// matches, short ones, give it every kind of action: moves, summons, attacks, deaths, the Moon.
namespace zv {
namespace {

// The sanitizers' run of this suite looks for memory and undefined-behaviour faults, which a few
// matches show as well as many, at several times the cost of each: it plays fewer.
#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define ZV_CROSS_CHECK_SANITIZED 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define ZV_CROSS_CHECK_SANITIZED 1
#endif
#ifdef ZV_CROSS_CHECK_SANITIZED
constexpr std::uint64_t kCrossCheckedMatches = 16;
#else
constexpr std::uint64_t kCrossCheckedMatches = 80;
#endif

class VisionCrossCheck : public ::testing::Test {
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

TEST_F(VisionCrossCheck, FindsNoDifferenceInSeededComputerMatches) {
  // Past the first Moon turns (4 to 6), where sight narrows.
  test::expectCrossCheckedMatchesPlayTheSame<ScopedVisionCrossCheck>(*catalogue, 1, 12, 9);
}

// How many matches the long run plays: ZV_CROSS_CHECK_MATCHES when set (a longer local run), else
// as many as CI can afford.
std::uint64_t crossCheckedMatchCount(std::uint64_t fallback) {
  const char* text = std::getenv("ZV_CROSS_CHECK_MATCHES");
  if (text == nullptr || *text == '\0') return fallback;
  return std::strtoull(text, nullptr, 10);
}

// Both checks at once over many short matches, each played once: a check raises at the first update
// that differs from the full recomputation, which ends the match with that failure.
TEST_F(VisionCrossCheck, AndTheAuraCheckFindNoDifferenceInManyShortSeededMatches) {
  const ScopedVisionCrossCheck vision;
  const ScopedAuraCrossCheck auras;
  const std::uint64_t count = crossCheckedMatchCount(kCrossCheckedMatches);
  for (std::uint64_t seed = 1000; seed < 1000 + count; ++seed) {
    SCOPED_TRACE(seed);
    const test::HeadlessMatchResult result = test::playHeadlessMatch(*catalogue, {.seed = seed, .turnCap = 7});
    EXPECT_EQ(result.failure, "");
    EXPECT_TRUE(result.exceptionLines.empty()) << result.exceptionLines.front();
    EXPECT_GT(result.actions, 0u);
  }
}

// The units' kept hashes against fresh ones at every fingerprint: one after every action and, with
// the vision check, two in every vision update.
struct KeptHashAndVisionCheck {
  ScopedFingerprintCrossCheck fingerprints;
  ScopedVisionCrossCheck vision;
};

TEST_F(VisionCrossCheck, AndTheKeptUnitHashesFindNoDifferenceInSeededComputerMatches) {
  test::expectCrossCheckedMatchesPlayTheSame<KeptHashAndVisionCheck>(*catalogue, 1, 12, 9);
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
