#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <tsl/ordered_map.h>

#include "core/json/json.h"

namespace zv {

// The cards the campaign's player owns: card id → copies, in the order the ids were first added.
// Shops, crafting, disenchanting, dialogue rewards and duel loot change it; the world save keeps
// its JSON form under "cards".
class CardCollection {
 public:
  using Counts = tsl::ordered_map<std::string, std::int64_t>;

  CardCollection() = default;
  explicit CardCollection(Counts cards) : _cards(std::move(cards)) {}

  // A new world's starting cards: a Hearts champion, castle and relic, three spells and a company
  // of Clubs and Spades units, 69 cards in all.
  static CardCollection fresh();

  // 0 for a card the player does not own.
  std::int64_t count(std::string_view id) const;
  // Changes the copies by `delta`; a card left with none (or fewer) is removed.
  void add(const std::string& id, std::int64_t delta);
  // Stores `copies`; none (or fewer) removes the card.
  void setCount(const std::string& id, std::int64_t copies);
  std::vector<std::string> ids() const;
  const Counts& cards() const { return _cards; }

  // {"cards": {card id: copies, ...}}.
  Json toJson() const;
  // "cards" absent or null gives an empty collection. A "cards" value that is not a map, or a
  // count that is not a number, throws a JsonTypeError; counts are truncated toward zero and kept
  // as read, even when they are 0 or less.
  static CardCollection fromJson(const Json& json);

  bool operator==(const CardCollection&) const = default;

 private:
  Counts _cards;
};

}  // namespace zv
