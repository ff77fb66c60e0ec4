/*
 * Checks three things: how five cards are ranked, how two ranked hands compare, and how game cards
 * become poker cards. Hands are written as short text, parsed into cards and given to
 * evaluateHand, whose category, kickers and description are checked against a table of cases. The
 * comparison tests pass such results in pairs to compareHands, which answers 1, -1 or 0. The
 * conversion tests build card models with a chosen cost, suit and hero rank and check what
 * cardToPokerCard makes of them.
 */
#include "game/utils/poker_evaluator.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace zv {
namespace {

// "13h 13d 4c 4s 9h": rank then suit letter (h, d, c, s; x for a suit outside the four).
std::vector<PokerCard> hand(const std::string& text) {
  std::vector<PokerCard> cards;
  std::istringstream in(text);
  std::string token;
  while (in >> token) {
    PokerCard card;
    // All but the last character is the rank, so two digits work: "13h" gives 13 and 'h'. A token
    // without digits makes std::stoi throw.
    card.rank = std::stoi(token.substr(0, token.size() - 1));
    switch (token.back()) {
      case 'h':
        card.suit = "hearts";
        break;
      case 'd':
        card.suit = "diamonds";
        break;
      case 'c':
        card.suit = "clubs";
        break;
      case 's':
        card.suit = "spades";
        break;
      default:
        card.suit = "stars";
        break;
    }
    cards.push_back(card);
  }
  return cards;
}

struct HandCase {
  // Also used as the gtest parameter name, so it must be unique and hold no spaces or punctuation.
  std::string name;
  std::string cards;
  PokerHandRank rank;
  // Ranks in the order they are compared: those forming the category first, then the loose cards
  // from high to low. Kings and 4s with a 9 give {13, 4, 9}; a straight has just its top card.
  std::vector<int> kickers;
  std::string description;
  friend void PrintTo(const HandCase& c, std::ostream* out) { *out << c.name; }
};

class PokerHands : public ::testing::TestWithParam<HandCase> {};

TEST_P(PokerHands, AreRankedWithTheirKickersAndNamed) {
  const auto& c = GetParam();
  const PokerHandResult result = evaluateHand(hand(c.cards));
  // Comparing the text forms makes a mismatch print category names.
  EXPECT_EQ(kPokerHandRankTable.textForm(result.handRank), kPokerHandRankTable.textForm(c.rank));
  EXPECT_EQ(result.kickers, c.kickers);
  EXPECT_EQ(result.description, c.description);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PokerHands,
    ::testing::Values(
        HandCase{"LowStraight", "5h 4d 3c 2s 1h", PokerHandRank::straight, {5}, "Straight (5 high)"},
        HandCase{
            "CourtStraightUsesTheNumber", "9h 13d 11c 10s 12h", PokerHandRank::straight, {13}, "Straight (13 high)"},
        // 1 is low only: no wrap-around.
        HandCase{
            "NoWrapAround", "13h 12d 11c 10s 1h", PokerHandRank::highCard, {13, 12, 11, 10, 1}, "High Card (King)"},
        HandCase{"StraightFlush", "7c 8c 9c 10c 6c", PokerHandRank::straightFlush, {10}, "Straight Flush (10 high)"},
        HandCase{"FlushWithAPair", "2h 2h 9h 13h 5h", PokerHandRank::flush, {13, 9, 5, 2, 2}, "Flush (Hearts)"},
        HandCase{"FlushOfAnUnknownSuit", "2x 4x 6x 8x 10x", PokerHandRank::flush, {10, 8, 6, 4, 2}, "Flush (stars)"},
        HandCase{"FourOfAKind", "3h 3d 3c 3s 12h", PokerHandRank::fourOfAKind, {3, 12}, "Four of a Kind (3s)"},
        HandCase{"FullHouse", "11h 2d 11c 2s 11d", PokerHandRank::fullHouse, {11, 2}, "Full House (Jacks full of 2s)"},
        HandCase{
            "ThreeOfAKind", "12h 12d 12c 1s 7h", PokerHandRank::threeOfAKind, {12, 7, 1}, "Three of a Kind (Queens)"},
        HandCase{"TwoPair", "13h 13d 4c 4s 9h", PokerHandRank::twoPair, {13, 4, 9}, "Two Pair (Kings and 4s)"},
        HandCase{"OnePair", "13h 13d 4c 2s 9h", PokerHandRank::onePair, {13, 9, 4, 2}, "Pair of Kings"},
        HandCase{"HighCard", "1h 3d 5c 7s 10h", PokerHandRank::highCard, {10, 7, 5, 3, 1}, "High Card (10)"},
        // Deliberate: five cards of one rank rank as the best four of a kind of that rank, its
        // fifth card above every rank.
        HandCase{"FiveOfAKind", "13h 13d 13c 13s 13h", PokerHandRank::fourOfAKind, {13, 14}, "Five of a Kind (Kings)"},
        HandCase{"FiveLowCards", "2h 2d 2c 2s 2h", PokerHandRank::fourOfAKind, {2, 14}, "Five of a Kind (2s)"}),
    [](const auto& info) { return info.param.name; });

TEST(PokerCompare, DecidesByCategoryThenKickersInOrder) {
  // Both hands start with kickers 13 and 4, so the third one decides: 9 against 7.
  const auto twoPairNine = evaluateHand(hand("13h 13d 4c 4s 9h"));
  const auto twoPairSeven = evaluateHand(hand("13c 13s 4h 4d 7c"));
  EXPECT_EQ(compareHands(twoPairNine, twoPairSeven), 1);
  EXPECT_EQ(compareHands(twoPairSeven, twoPairNine), -1);

  // The category outweighs the kickers: a pair of 2s beats a king-high hand.
  const auto pair = evaluateHand(hand("2h 2d 4c 6s 8h"));
  const auto highCard = evaluateHand(hand("13h 12d 11c 10s 1h"));
  EXPECT_EQ(compareHands(pair, highCard), 1);
  EXPECT_EQ(compareHands(evaluateHand(hand("5h 4d 3c 2s 1h")), evaluateHand(hand("13h 13d 13c 2s 2h"))), -1);
  EXPECT_EQ(compareHands(evaluateHand(hand("13h 13d 13c 13s 13h")), evaluateHand(hand("13h 13d 13c 13s 12h"))), 1);
}

// Five 2s give kickers {2, 14}. The 14 tops any side card, as a king is 13, but four 3s win
// already at the first kicker, 3 against 2. A full house of kings still loses by category.
TEST(PokerCompare, FiveOfAKindBeatsEveryFourOfItsRankAndLosesToAHigherFour) {
  const auto fiveTwos = evaluateHand(hand("2h 2d 2c 2s 2h"));
  for (const char* four : {"2h 2d 2c 2s 13h", "2h 2d 2c 2s 1h", "2h 2d 2c 2s 12c"}) {
    EXPECT_EQ(compareHands(fiveTwos, evaluateHand(hand(four))), 1) << four;
    EXPECT_EQ(compareHands(evaluateHand(hand(four)), fiveTwos), -1) << four;
  }
  EXPECT_EQ(compareHands(fiveTwos, evaluateHand(hand("3h 3d 3c 3s 1h"))), -1);
  EXPECT_EQ(compareHands(fiveTwos, evaluateHand(hand("2c 2s 2h 2d 2c"))), 0);
  EXPECT_EQ(compareHands(fiveTwos, evaluateHand(hand("13h 13d 13c 12s 12h"))), 1);
}

TEST(PokerCompare, TiesIdenticalRanksInDifferentSuits) {
  EXPECT_EQ(compareHands(evaluateHand(hand("9h 7d 5c 3s 2h")), evaluateHand(hand("9c 7s 5h 3d 2c"))), 0);
  // Kickers are compared over the shorter list only.
  const PokerHandResult shorter{PokerHandRank::straight, {9}, ""};
  const PokerHandResult longer{PokerHandRank::straight, {9, 1}, ""};
  EXPECT_EQ(compareHands(shorter, longer), 0);
}

// Stats are created only when a hero rank or a stats suit is given, so a plain card has none at
// all and the conversion is tried both ways.
CardRef cardOf(std::int64_t cost, std::optional<std::string> suit, std::optional<std::string> heroRank = std::nullopt,
               std::optional<std::string> statsSuit = std::nullopt) {
  CardModel card;
  card.id = "card";
  card.cost = cost;
  card.suit = std::move(suit);
  if (heroRank || statsSuit) {
    card.stats = CardStats{};
    card.stats->heroRank = std::move(heroRank);
    card.stats->suit = std::move(statsSuit);
  }
  return makeCardRef(std::move(card));
}

// The hero rank must match in lower case: "King" is not recognised and the cost of 3 counts
// instead. Costs are clamped to 1 through 10, so 12 becomes 10 and -4 becomes 1.
TEST(PokerCard, TakesCourtRanksFromHeroesAndOtherwiseTheClampedCost) {
  EXPECT_EQ(cardToPokerCard(cardOf(3, "hearts", "king")).rank, 13);
  EXPECT_EQ(cardToPokerCard(cardOf(3, "hearts", "queen")).rank, 12);
  EXPECT_EQ(cardToPokerCard(cardOf(3, "hearts", "jack")).rank, 11);
  EXPECT_EQ(cardToPokerCard(cardOf(3, "hearts", "King")).rank, 3);
  EXPECT_EQ(cardToPokerCard(cardOf(0, "hearts")).rank, 1);
  EXPECT_EQ(cardToPokerCard(cardOf(12, "hearts")).rank, 10);
  EXPECT_EQ(cardToPokerCard(cardOf(-4, "hearts")).rank, 1);
  const CardRef card = cardOf(7, "clubs");
  EXPECT_EQ(cardToPokerCard(card).card, card);
}

// A suit found only in the stats is ignored: "hearts" there still yields spades. An unknown suit
// on the card itself is kept and shown as "?".
TEST(PokerCard, CountsACardWithoutItsOwnSuitAsSpades) {
  EXPECT_EQ(cardToPokerCard(cardOf(4, std::nullopt)).suit, "spades");
  EXPECT_EQ(cardToPokerCard(cardOf(4, std::nullopt, std::nullopt, "hearts")).suit, "spades");
  EXPECT_EQ(cardToPokerCard(cardOf(4, "diamonds")).display(), "4♦");
  EXPECT_EQ(cardToPokerCard(cardOf(4, "cups")).display(), "4?");
  EXPECT_EQ(cardToPokerCard(cardOf(2, "hearts", "queen")).display(), "Q♥");
  EXPECT_EQ((PokerCard{11, "clubs", nullptr}).display(), "J♣");
  EXPECT_EQ((PokerCard{13, "spades", nullptr}).rankDisplay(), "K");
  EXPECT_EQ((PokerCard{10, "spades", nullptr}).rankDisplay(), "10");
}

}  // namespace
}  // namespace zv
