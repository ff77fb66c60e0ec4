#include "game/utils/poker_evaluator.h"

#include <algorithm>
#include <cassert>
#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>
#include <utility>

namespace zv {

namespace {

constexpr int kJack = 11;
constexpr int kQueen = 12;
constexpr int kKing = 13;
// The kicker of five of a kind: higher than any card's rank.
constexpr int kAboveEveryRank = kKing + 1;
constexpr int kLowestCostRank = 1;
constexpr int kHighestCostRank = 10;
constexpr std::string_view kDefaultSuit = "spades";

// How many cards hold each rank, highest rank first.
using RankCounts = std::vector<std::pair<int, int>>;

std::string rankName(int rank) {
  switch (rank) {
    case kJack:
      return "Jack";
    case kQueen:
      return "Queen";
    case kKing:
      return "King";
    default:
      return std::to_string(rank);
  }
}

std::string suitName(const std::string& suit) {
  if (suit == "hearts") return "Hearts";
  if (suit == "diamonds") return "Diamonds";
  if (suit == "clubs") return "Clubs";
  if (suit == "spades") return "Spades";
  return suit;
}

std::string_view suitSymbol(const std::string& suit) {
  if (suit == "hearts") return "♥";
  if (suit == "diamonds") return "♦";
  if (suit == "clubs") return "♣";
  if (suit == "spades") return "♠";
  return "?";
}

// Ranks sorted high to low, each exactly one above the next.
bool isStraight(const std::vector<int>& ranks) {
  for (std::size_t i = 1; i < ranks.size(); ++i)
    if (ranks[i - 1] != ranks[i] + 1) return false;
  return true;
}

// The highest rank held by exactly n cards.
std::optional<int> findNOfAKind(const RankCounts& counts, int n) {
  for (const auto& [rank, count] : counts)
    if (count == n) return rank;
  return std::nullopt;
}

// Every rank held by exactly two cards, highest first.
std::vector<int> findAllOfCount(const RankCounts& counts) {
  std::vector<int> pairs;
  for (const auto& [rank, count] : counts)
    if (count == 2) pairs.push_back(rank);
  return pairs;
}

// The ranks high to low without the given ones.
std::vector<int> ranksExcept(const std::vector<int>& ranks, std::initializer_list<int> left) {
  std::vector<int> rest;
  for (const int rank : ranks)
    if (std::find(left.begin(), left.end(), rank) == left.end()) rest.push_back(rank);
  return rest;
}

std::vector<int> concat(std::vector<int> head, const std::vector<int>& tail) {
  head.insert(head.end(), tail.begin(), tail.end());
  return head;
}

}  // namespace

std::string PokerCard::rankDisplay() const {
  switch (rank) {
    case kJack:
      return "J";
    case kQueen:
      return "Q";
    case kKing:
      return "K";
    default:
      return std::to_string(rank);
  }
}

std::string PokerCard::display() const { return rankDisplay() + std::string(suitSymbol(suit)); }

PokerCard cardToPokerCard(const CardRef& card) {
  assert(card != nullptr);
  PokerCard poker;
  poker.card = card;
  const std::optional<std::string> heroRank = card->stats ? card->stats->heroRank : std::nullopt;
  if (heroRank == "jack") {
    poker.rank = kJack;
  } else if (heroRank == "queen") {
    poker.rank = kQueen;
  } else if (heroRank == "king") {
    poker.rank = kKing;
  } else {
    poker.rank = static_cast<int>(std::clamp<std::int64_t>(card->cost, kLowestCostRank, kHighestCostRank));
  }
  // Only the card's own suit counts here, not its stats' suit.
  poker.suit = card->suit.value_or(std::string(kDefaultSuit));
  return poker;
}

PokerHandResult evaluateHand(const std::vector<PokerCard>& cards) {
  assert(cards.size() == 5 && "the gambit always deals five cards");
  if (cards.empty()) return PokerHandResult{PokerHandRank::highCard, {}, "High Card"};

  std::vector<int> ranks;
  for (const auto& card : cards) ranks.push_back(card.rank);
  std::sort(ranks.begin(), ranks.end(), std::greater<>());
  RankCounts counts;
  for (const int rank : ranks) {
    if (!counts.empty() && counts.back().first == rank) {
      ++counts.back().second;
    } else {
      counts.emplace_back(rank, 1);
    }
  }
  const bool flush =
      std::all_of(cards.begin(), cards.end(), [&](const PokerCard& card) { return card.suit == cards.front().suit; });
  const bool straight = isStraight(ranks);
  const int highest = ranks.front();

  if (flush && straight)
    return {PokerHandRank::straightFlush, {highest}, "Straight Flush (" + std::to_string(highest) + " high)"};
  if (const auto quad = findNOfAKind(counts, 4))
    return {PokerHandRank::fourOfAKind,
            {*quad, ranksExcept(ranks, {*quad}).front()},
            "Four of a Kind (" + rankName(*quad) + "s)"};
  if (const auto five = findNOfAKind(counts, 5)) {
    // Ranks repeat across the catalogue, so five cards can share one. Such a hand is ranked as
    // four of a kind whose fifth card outranks every card, so it beats every other four of that
    // rank (four 2s and a King included) and still loses to any higher four.
    return {PokerHandRank::fourOfAKind, {*five, kAboveEveryRank}, "Five of a Kind (" + rankName(*five) + "s)"};
  }
  const auto triple = findNOfAKind(counts, 3);
  const auto pair = findNOfAKind(counts, 2);
  if (triple && pair)
    return {PokerHandRank::fullHouse,
            {*triple, *pair},
            "Full House (" + rankName(*triple) + "s full of " + rankName(*pair) + "s)"};
  if (flush) return {PokerHandRank::flush, ranks, "Flush (" + suitName(cards.front().suit) + ")"};
  if (straight) return {PokerHandRank::straight, {highest}, "Straight (" + std::to_string(highest) + " high)"};
  if (triple)
    return {PokerHandRank::threeOfAKind, concat({*triple}, ranksExcept(ranks, {*triple})),
            "Three of a Kind (" + rankName(*triple) + "s)"};
  const std::vector<int> pairs = findAllOfCount(counts);
  if (pairs.size() == 2)
    return {PokerHandRank::twoPair, concat({pairs[0], pairs[1]}, ranksExcept(ranks, {pairs[0], pairs[1]})),
            "Two Pair (" + rankName(pairs[0]) + "s and " + rankName(pairs[1]) + "s)"};
  if (pairs.empty()) return {PokerHandRank::highCard, ranks, "High Card (" + rankName(highest) + ")"};
  return {PokerHandRank::onePair, concat({pairs[0]}, ranksExcept(ranks, {pairs[0]})),
          "Pair of " + rankName(pairs[0]) + "s"};
}

int compareHands(const PokerHandResult& a, const PokerHandResult& b) {
  if (a.handRank != b.handRank) return a.handRank > b.handRank ? 1 : -1;
  const std::size_t shared = std::min(a.kickers.size(), b.kickers.size());
  for (std::size_t i = 0; i < shared; ++i)
    if (a.kickers[i] != b.kickers[i]) return a.kickers[i] > b.kickers[i] ? 1 : -1;
  return 0;
}

}  // namespace zv
