/*
 * Checks the deck statistics: the cost curve, the karma bar and the suit distribution. The first
 * deck shown appears at its final bar heights, while a later change on the controller moves the
 * bars along the scheduler's clock, which the tests advance by hand. The share and legend helpers
 * need no panel and are also tested alone.
 */
#include "screens/deck_builder/widgets/deck_panel/deck_stats.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <tuple>
#include <vector>

#include "screens/deck_builder/widgets/deck_panel/deck_panel.h"
#include "support/deck_panel_fixture.h"
#include "widgets/painting/material_colors.h"

namespace zv {
namespace {

using test::deckPanelCard;
using test::deckPanelStats;

// Cards by cost, karma and suit for the statistics.
std::vector<Json> deckStatsCatalogue() {
  // Costs 7 and 9 both lie beyond the start of the last bucket, and the karma "chaos" is none of
  // the three the bar draws. Only seven and heart are given one of the four suits.
  return {
      deckPanelCard("free", "Free", "spell", {{"cost", 0}, {"karma", "white"}}),
      deckPanelCard("two", "Two", "spell", {{"cost", 2}, {"karma", "black"}}),
      deckPanelCard("seven", "Seven", "unit", {{"cost", 7}, {"stats", deckPanelStats({{"suit", "clubs"}})}}),
      deckPanelCard("nine", "Nine", "unit", {{"cost", 9}, {"karma", "black"}, {"stats", deckPanelStats()}}),
      deckPanelCard("heart", "Heart", "unit",
                    {{"cost", 3}, {"karma", "white"}, {"stats", deckPanelStats({{"suit", "hearts"}})}}),
      deckPanelCard("grey", "Grey", "unit", {{"cost", 1}, {"karma", "chaos"}, {"stats", deckPanelStats()}}),
  };
}

class DeckStatsTest : public test::DeckPanelFixture {
 protected:
  void SetUp() override {
    catalogue(deckStatsCatalogue());
    open();
  }
  DeckStats& stats() { return *panel->stats(); }
  CostCurveView& curve() { return *stats().costCurve(); }
};

TEST_F(DeckStatsTest, ADeckWhoseCardsAllCostSevenHasOneFullBarOverFivePlus) {
  // Bucket 5 takes costs of 5 and more, so three sevens and one nine make 4 cards in it and a full
  // bar, while the other buckets stay at 0.
  deck({{"seven", 3}, {"nine", 1}});
  for (int bucket = 0; bucket < CostCurveView::kBuckets; ++bucket) {
    SCOPED_TRACE(bucket);
    EXPECT_DOUBLE_EQ(curve().barHeight(bucket), bucket == 5 ? CostCurveView::kMaxBarHeight : 0.0);
    EXPECT_EQ(curve().count(bucket), bucket == 5 ? 4 : 0);
  }
  EXPECT_EQ(CostCurveView::bucketLabel(5), QStringLiteral("5+"));
  EXPECT_EQ(CostCurveView::bucketLabel(0), QStringLiteral("0"));
}

TEST_F(DeckStatsTest, BarsStandAgainstTheFullestBucket) {
  deck({{"free", 4}, {"two", 2}, {"heart", 1}});
  // The fullest bucket reaches 55 and the others scale to it: with 4, 2 and 1 cards the heights
  // are 55, 55 * 2 / 4 = 27.5 and 55 * 1 / 4 = 13.75.
  EXPECT_DOUBLE_EQ(curve().barHeight(0), 55.0);
  EXPECT_DOUBLE_EQ(curve().barHeight(2), 27.5);
  EXPECT_DOUBLE_EQ(curve().barHeight(3), 13.75);
  EXPECT_DOUBLE_EQ(curve().barHeight(1), 0.0);
  const QRgb colours[] = {material::kGreen400,  material::kTeal400,   material::kBlue400,
                          material::kIndigo400, material::kPurple400, material::kPink400};
  for (int bucket = 0; bucket < 6; ++bucket)
    EXPECT_EQ(CostCurveView::costColor(bucket), QColor::fromRgba(colours[bucket])) << bucket;
  // Buckets run from 0 to 5, so index 6 is past the last one and gets plain grey.
  EXPECT_EQ(CostCurveView::costColor(6), QColor::fromRgba(material::kGrey400));
}

// A changed count moves its bar over 300 ms of the scheduler's time, from where it stood.
TEST_F(DeckStatsTest, AChangedCountReachesItsNewHeight300MsLater) {
  deck({{"free", 2}, {"two", 4}});
  // Two cards against the fullest bucket's four give half of 55. This is an assertion because the
  // steps below measure from that height.
  ASSERT_DOUBLE_EQ(curve().barHeight(0), 27.5);
  // Both adds happen at the same scheduler time, so the bar has not moved when the second one
  // raises the target to 55 * 4 / 4 = 55.
  controller->addCard(*draft().getCard("free"));
  controller->addCard(*draft().getCard("free"));
  EXPECT_DOUBLE_EQ(curve().targetHeight(0), 55.0);
  EXPECT_DOUBLE_EQ(curve().barHeight(0), 27.5);
  scheduler.advanceBy(150);
  // Half of the time covers half of the way: 27.5 + 27.5 / 2 = 41.25. At 299 ms the bar is still
  // short, and the last millisecond completes it.
  EXPECT_NEAR(curve().barHeight(0), 41.25, 1e-9);
  scheduler.advanceBy(149);
  EXPECT_LT(curve().barHeight(0), 55.0);
  scheduler.advanceBy(1);
  EXPECT_DOUBLE_EQ(curve().barHeight(0), 55.0);
  EXPECT_DOUBLE_EQ(curve().barHeight(2), 55.0);
}

TEST_F(DeckStatsTest, AnEmptiedDeckHidesTheStatisticsAndTheNextDeckShowsAtOnce) {
  deck({{"free", 2}});
  EXPECT_TRUE(stats().isVisible());
  controller->clearDeckCards();
  EXPECT_FALSE(stats().isVisible());
  // The clock is not advanced after this add, so the new bar must stand at full height at once,
  // and the bar for free must not be seen falling from its former 55.
  controller->addCard(*draft().getCard("two"));
  EXPECT_TRUE(stats().isVisible());
  EXPECT_DOUBLE_EQ(curve().barHeight(2), 55.0);
  EXPECT_DOUBLE_EQ(curve().barHeight(0), 0.0);
}

TEST(KarmaBarView, SharesAreOfTheWholeDeckRoundedHalfAwayFromZero) {
  // Halves round up: 1 of 8 is 12.5 and gives 13, and 1 of 200 is 0.5 and gives 1, while 1 of 201
  // is just under a half and gives 0. A total of 0 gives 0 instead of a division by zero.
  const std::tuple<std::int64_t, std::int64_t, std::int64_t> cases[] = {
      {1, 8, 13}, {3, 8, 38}, {1, 3, 33}, {2, 3, 67}, {0, 5, 0}, {4, 0, 0}, {5, 5, 100}, {1, 200, 1}, {1, 201, 0}};
  for (const auto& [count, total, share] : cases)
    EXPECT_EQ(KarmaBarView::percent(count, total), share) << count << " of " << total;
  EXPECT_EQ(KarmaBarView::legendText(1, 8), QStringLiteral("1 (13%)"));
}

TEST_F(DeckStatsTest, TheKarmaBarDrawsTheThreeKarmasAndTheLegendCountsTheWholeDeck) {
  // One white card among eight, one of another karma and two cards the pool lacks.
  deck({{"heart", 1}, {"two", 3}, {"grey", 2}, {"lost", 2}});
  // The legend divides by all 1 + 3 + 2 + 2 = 8 cards, so white reads 13%. The bar divides by the
  // 4 white and black cards only, so white takes a quarter of its width and black three quarters.
  KarmaBarView& karma = *stats().karmaBar();
  EXPECT_EQ(karma.count("white"), 1);
  EXPECT_EQ(karma.count("black"), 3);
  EXPECT_EQ(karma.count("neutral"), 0);
  EXPECT_EQ(KarmaBarView::legendText(karma.count("white"), draft().totalCards()), QStringLiteral("1 (13%)"));
  // Segments share the bar among white, black and neutral only.
  EXPECT_DOUBLE_EQ(karma.segmentWidth("white") * 3, karma.segmentWidth("black"));
  EXPECT_DOUBLE_EQ(karma.segmentWidth("white") + karma.segmentWidth("black"), karma.width());
  EXPECT_DOUBLE_EQ(karma.segmentWidth("neutral"), 0.0);
}

TEST_F(DeckStatsTest, TheSuitDistributionShowsOnlyWhileAFourSuitCardIsIn) {
  deck({{"nine", 2}, {"free", 1}});
  EXPECT_FALSE(stats().suitDistribution()->isVisible());
  deck({{"nine", 2}, {"seven", 1}, {"heart", 2}});
  // One seven gives clubs 1 and two copies of heart give hearts 2. The nines add to no suit, and a
  // suit without cards counts 0 while the view is showing.
  SuitDistributionView& suits = *stats().suitDistribution();
  EXPECT_TRUE(suits.isVisible());
  EXPECT_EQ(suits.count("clubs"), 1);
  EXPECT_EQ(suits.count("hearts"), 2);
  EXPECT_EQ(suits.count("diamonds"), 0);
}

}  // namespace
}  // namespace zv
