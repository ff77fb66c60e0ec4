#pragma once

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
  // {card_id: text, quantity: integer} or `socket_slots` is not a list of texts.
  static SavedDeck fromRow(const Json& row);
  // The parsed deck record: deck_id, deck_name, king_card_id, castle_card_id, relic_card_ids,
  // card_counts, socket_slots, total_cards, is_valid, created_at, updated_at.
  Json toJson() const;
};

}  // namespace zv
