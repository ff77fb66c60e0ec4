/*
 * Checks how karmaScore turns a list of cards into one signed sum of costs.
 */
#include "game/core/rules/karma_balance.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/match_builder.h"

namespace zv {
namespace {

CardRef karmaCard(std::string karma, int cost) {
  return test::unitCard("Card").cost(cost).card([&](CardModel& card) { card.karma = karma; }).build();
}

// 3 - 5 = -2, with neutral adding nothing. Matching is case-sensitive, so "White" is ignored.
TEST(KarmaScore, WhiteCostsCountForTheBalanceAndBlackAgainstIt) {
  EXPECT_EQ(karmaScore(std::vector<CardRef>{karmaCard("white", 3), karmaCard("black", 5), karmaCard("neutral", 2)}),
            -2);
  EXPECT_EQ(karmaScore(std::vector<CardRef>{karmaCard("white", 4), karmaCard("White", 6)}), 4);
  EXPECT_EQ(karmaScore({}), 0);
}

}  // namespace
}  // namespace zv
