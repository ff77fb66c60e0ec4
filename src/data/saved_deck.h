#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <tsl/ordered_map.h>

#include "core/json/json.h"

namespace zv {

// What a deck builder hands over to store a deck. The name is the key: saving under a name that
// is stored already updates that deck.
struct DeckSaveRequest {
  std::string deckName{};
  std::string kingCardId{};
  // Card id -> quantity, stored in this order.
  tsl::ordered_map<std::string, int> cardCounts{};
  std::optional<std::string> castleCardId{};
  std::optional<std::string> relicCardIds{};  // one relic card id
  std::optional<std::vector<std::string>> socketSlots{};
};

// A stored deck as loaded back from its `local_decks` row.
struct SavedDeck {
  // A deck of this many cards (inclusive) counts as valid.
  static constexpr std::int64_t kMinValidCards = 60;
  static constexpr std::int64_t kMaxValidCards = 100;
  // The copies of one card a row may hold: at least one, and never more than a whole deck.
  static constexpr std::int64_t kMinQuantity = 1;
  static constexpr std::int64_t kMaxQuantity = kMaxValidCards;
  // A JSON column longer than this is refused before it is decoded, so that a row padded by hand
  // cannot hold a reader for minutes: one entry for every card of the catalogue takes a fifth of it.
  static constexpr std::size_t kMaxJsonColumnBytes = 64 * 1024;

  std::int64_t deckId = 0;
  std::string deckName;
  std::string kingCardId;
  std::optional<std::string> castleCardId;  // an empty column loads as none
  std::optional<std::string> relicCardIds;
  tsl::ordered_map<std::string, int> cardCounts;
  std::optional<std::vector<std::string>> socketSlots;  // none: never chosen; empty: chosen empty
  std::int64_t totalCards = 0;
  bool isValid = false;
  std::string createdAt;
  std::string updatedAt;

  // Reads a raw row. Throws JsonParseError / JsonTypeError when `deck_contents` is not a list of
  // {card_id: text, quantity: 1 to kMaxQuantity} or `socket_slots` is not a list of texts, or
  // either is longer than kMaxJsonColumnBytes; once the deck's name is read, the error names the
  // deck.
  static SavedDeck fromRow(const Json& row);

  // The cards the deck deals: the sum of its quantities, whatever `total_cards` claims.
  std::int64_t dealtCards() const;
  // A match deals no deck of more cards than a deck may hold: throws JsonTypeError naming the deck
  // when it would, so that the match takes it for a deck that does not load. A deck below the
  // valid size still plays (the game mode dialog marks it).
  void requirePlayableSize() const;
  // The parsed deck record: deck_id, deck_name, king_card_id, castle_card_id, relic_card_ids,
  // card_counts, socket_slots, total_cards, is_valid, created_at, updated_at.
  Json toJson() const;
};

}  // namespace zv
