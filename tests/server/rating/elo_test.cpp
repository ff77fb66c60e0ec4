/*
 * Pins the rating arithmetic to plain numbers, with no database behind it. A table of cases feeds
 * one parameterised test of ratingAfter, and two plain tests check the borders of the rank tiers
 * and the search range. Several inputs sit right at a border, so a changed comparison or rounding
 * shows up at once.
 */
#include "server/rating/elo.h"
#include "support/param_names.h"

#include <gtest/gtest.h>

namespace zv::server {
namespace {

struct RatingCase {
  std::int64_t rating;
  std::int64_t opponent;
  MatchOutcome outcome;
  std::int64_t expected;
  // GoogleTest finds this friend by argument-dependent lookup and prints the case through it
  // instead of dumping raw bytes.
  friend void PrintTo(const RatingCase& c, std::ostream* out) {
    const char* outcome = c.outcome == MatchOutcome::win ? "wins" : c.outcome == MatchOutcome::loss ? "loses" : "draws";
    *out << c.rating << " " << outcome << " against " << c.opponent;
  }
};

class RatingAfterMatch : public ::testing::TestWithParam<RatingCase> {};

TEST_P(RatingAfterMatch, MovesByKThirtyTwoTimesTheSurprise) {
  const auto& c = GetParam();
  EXPECT_EQ(ratingAfter(c.rating, c.opponent, c.outcome), c.expected);
}

// Results round to the nearest point: 1200 losing to 1000 gives 1200 - 32 * 0.76 = 1175.7, hence
// 1176, where truncation would give 1175.
INSTANTIATE_TEST_SUITE_P(
    Elo, RatingAfterMatch,
    ::testing::Values(RatingCase{1000, 1000, MatchOutcome::win, 1016}, RatingCase{1000, 1000, MatchOutcome::loss, 984},
                      RatingCase{1000, 1000, MatchOutcome::draw, 1000},
                      // The underdog gains more: expected 0.24, so +24.3.
                      RatingCase{1000, 1200, MatchOutcome::win, 1024}, RatingCase{1200, 1000, MatchOutcome::loss, 1176},
                      RatingCase{1200, 1000, MatchOutcome::win, 1208}, RatingCase{1000, 1200, MatchOutcome::draw, 1008},
                      // Far apart, a win of the favourite moves nothing.
                      RatingCase{2400, 1000, MatchOutcome::win, 2400}),
    zv::test::printedName);

TEST(Elo, RankTiersStepEveryTwoHundredPointsFromBronze) {
  // A tier's lower bound is inclusive, so 1199 and 1200 fall on either side of a border.
  EXPECT_EQ(rankTierFor(kStartingElo), "Bronze");
  EXPECT_EQ(rankTierFor(1199), "Bronze");
  EXPECT_EQ(rankTierFor(1200), "Silver");
  EXPECT_EQ(rankTierFor(1400), "Gold");
  EXPECT_EQ(rankTierFor(1600), "Platinum");
  EXPECT_EQ(rankTierFor(1799), "Platinum");
  EXPECT_EQ(rankTierFor(1800), "Diamond");
  EXPECT_EQ(rankTierFor(2000), "Master");
  EXPECT_EQ(rankTierFor(-50), "Bronze");
}

TEST(Elo, TheSearchRangeWidensWithTheWaitUpToItsCap) {
  // The values fit 100 plus 50 for each full ten seconds: 60'000 ms gives 100 + 6 * 50 = 400, and
  // an hour would give 18100 but stops at 1000.
  EXPECT_EQ(eloRangeAfterWait(0), 100);
  EXPECT_EQ(eloRangeAfterWait(9'999), 100);
  EXPECT_EQ(eloRangeAfterWait(10'000), 150);
  EXPECT_EQ(eloRangeAfterWait(60'000), 400);
  EXPECT_EQ(eloRangeAfterWait(3'600'000), 1000);
  EXPECT_EQ(eloRangeAfterWait(-5'000), 100) << "a clock that stepped back never narrows below the start";
}

}  // namespace
}  // namespace zv::server
