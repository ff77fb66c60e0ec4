#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/text/enum_table.h"
#include "models/card_model.h"

namespace zv {

// A game card seen as a playing card for the poker gambit: court heroes are J, Q and K, every other
// card counts its Flow cost (1 to 10).
struct PokerCard {
  int rank = 1;      // 1 to 13; 11, 12 and 13 are the court ranks
  std::string suit;  // normally "hearts", "diamonds", "clubs" or "spades"
  CardRef card;      // the game card it was made from

  // "J", "Q", "K", otherwise the number.
  std::string rankDisplay() const;
  // The rank followed by the suit's symbol, "?" for a suit outside the four.
  std::string display() const;
};

// Weakest to strongest: the declaration order ranks the categories.
enum class PokerHandRank {
  highCard,
  onePair,
  twoPair,
  threeOfAKind,
  straight,
  flush,
  fullHouse,
  fourOfAKind,
  straightFlush
};

inline constexpr auto kPokerHandRankTable =
    makeEnumTable<PokerHandRank, 9>("PokerHandRank", {{
                                                         {PokerHandRank::highCard, "highCard"},
                                                         {PokerHandRank::onePair, "onePair"},
                                                         {PokerHandRank::twoPair, "twoPair"},
                                                         {PokerHandRank::threeOfAKind, "threeOfAKind"},
                                                         {PokerHandRank::straight, "straight"},
                                                         {PokerHandRank::flush, "flush"},
                                                         {PokerHandRank::fullHouse, "fullHouse"},
                                                         {PokerHandRank::fourOfAKind, "fourOfAKind"},
                                                         {PokerHandRank::straightFlush, "straightFlush"},
                                                     }});

struct PokerHandResult {
  PokerHandRank handRank = PokerHandRank::highCard;
  std::vector<int> kickers;  // compared in order when the categories tie
  std::string description;   // for the match log and the gambit dialog

  bool operator==(const PokerHandResult&) const = default;
};

// One gambit as the players see it.
struct PokerGambitState {
  std::vector<PokerCard> player1Hand;  // in deck order
  std::vector<PokerCard> player2Hand;
  PokerHandResult player1Result;
  PokerHandResult player2Result;
  int comparison = 0;  // compareHands(player1Result, player2Result)
  // Set when no side is human: the dialog closes by itself without a choice.
  bool autoDismiss = false;
};

// The gambit dialog's answer.
struct PokerGambitDialogResult {
  // Up to three indexes (0 to 4) of the cards the winner keeps; unset lets the spell choose.
  std::optional<std::vector<int>> selectedIndices;
  bool cancelled = false;
};

PokerCard cardToPokerCard(const CardRef& card);

// Ranks a hand of five cards. Aces are low only (1), so there is no wrap-around straight.
PokerHandResult evaluateHand(const std::vector<PokerCard>& cards);

// 1 when `a` is the stronger hand, -1 when `b` is, 0 for a tie.
int compareHands(const PokerHandResult& a, const PokerHandResult& b);

}  // namespace zv
