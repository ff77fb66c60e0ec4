#pragma once

#include <vector>

#include "core/random/random.h"
#include "models/card_model.h"

namespace zv {

// The one shape of a random deck, whoever deals it: a computer side's deck in a match, the deck
// builder's "Random Deck" and the online test accounts' decks. Each builder walks its own shuffled
// card lists; the size, the shares and the copies per card come from here.
struct DeckQuotas {
  static constexpr int kMinSize = 60;
  static constexpr int kMaxSize = 100;
  // Copies of one card a share takes at most.
  static constexpr int kMaxUnitCopies = 3;
  static constexpr int kMaxSpellCopies = 2;
  static constexpr int kMaxSocketCopies = 2;
  static constexpr int kMaxItemCopies = 1;

  int units = 0;
  int spells = 0;
  int items = 0;
  // What the other three leave of the size.
  int sockets = 0;

  // 60 % units, 25 % spells and 5 % items, each rounded half away from zero.
  static DeckQuotas forSize(int size);
  bool operator==(const DeckQuotas&) const = default;
};

// The copies of one card a share of a random deck takes at most: the share's limit, or the
// card's own deck limit when that is lower (a major arcana card goes into a deck once). A limit
// below 0 counts as 0.
int randomDeckCopyLimit(const CardModel& card, int shareLimit);

// 60 to 100, far more often small: round(r³ × 40) + 60 for a real r in [0, 1).
int biasedDeckSize(double r);
// The same for the generator's next real: one draw.
int biasedDeckSize(Random& random);

// What a random deck deals from a card pool: no token and no relic, and no champion or castle
// among the units (those have places of their own). A card may stand in more than one list.
struct RandomDeckPools {
  std::vector<CardRef> units;
  std::vector<CardRef> spells;
  std::vector<CardRef> sockets;
  std::vector<CardRef> items;

  // Sorts the pool into the four lists in pool order, then shuffles units, spells, sockets and
  // items, in that order.
  static RandomDeckPools shuffledFrom(const std::vector<CardRef>& pool, Random& random);
  // The items in the order a deck takes them: those that grow with their bearer's kills
  // ("on_equipped_unit_kills") first, each group shuffled, that group first.
  std::vector<CardRef> itemsInDealingOrder(Random& random) const;
};

}  // namespace zv
