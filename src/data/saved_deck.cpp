/*
 * Turns a raw deck row into a checked SavedDeck, and a SavedDeck into JSON. Reading goes column by
 * column and stops with an exception at the first value of the wrong kind or range, so a caller
 * gets a whole deck or none. The two JSON columns pass a size check before they are decoded. The
 * number of cards dealt is summed from cardCounts on request and is independent of the stored
 * totalCards.
 */
#include "data/saved_deck.h"

#include <cstddef>
#include <limits>
#include <string>
#include <string_view>

#include <fmt/format.h>

namespace zv {
namespace {

constexpr std::string_view kSavedDeckRecord = "SavedDeck";

// The record name in a row's errors: the deck by its name once that is read.
std::string savedDeckRecordName(const std::string& deckName) {
  return fmt::format("{} \"{}\"", kSavedDeckRecord, deckName);
}

// An absent key answers with one shared null, so a missing column and a NULL column are handled
// alike. The reference may point into `row`, which must outlive it.
const Json& member(const Json& row, const char* key) {
  static const Json kNull;
  auto it = row.find(key);
  return it == row.end() ? kNull : *it;
}

std::optional<std::string> textOrNone(const std::string& record, const Json& value) {
  if (value.is_null()) return std::nullopt;
  if (!value.is_string()) throw JsonTypeError(record, "", "text", jsonKindName(value));
  const auto& text = value.get_ref<const std::string&>();
  if (text.empty()) return std::nullopt;
  return text;
}

std::string text(const std::string& record, const Json& value, const char* key) {
  if (!value.is_string()) throw JsonTypeError(record, key, "text", jsonKindName(value));
  return value.get<std::string>();
}

// A whole JSON number within [low, high]. An unsigned number is read as such: 18446744073709551615
// is out of range, never -1.
std::int64_t integer(const std::string& record, const Json& value, const std::string& key,
                     std::int64_t low = std::numeric_limits<std::int64_t>::min(),
                     std::int64_t high = std::numeric_limits<std::int64_t>::max()) {
  // Accepts signed and unsigned whole numbers but no floating-point ones, so 3.0 is refused as
  // well as "3".
  if (!value.is_number_integer()) throw JsonTypeError(record, key, "integer", jsonKindName(value));
  const std::optional<std::int64_t> number = jsonAsInt(value);
  if (!number || *number < low || *number > high)
    throw JsonTypeError(record, key, fmt::format("integer from {} to {}", low, high), jsonLogText(value));
  return *number;
}

// The JSON held in the text column `key`, decoded only when it is short enough to be a deck's.
Json savedDeckJsonColumn(const std::string& record, const Json& row, const char* key) {
  const std::string columnText = text(record, member(row, key), key);
  // The limit counts bytes, not characters: 65536 bytes are decoded, 65537 are refused.
  if (columnText.size() > SavedDeck::kMaxJsonColumnBytes)
    throw JsonTypeError(record, key, fmt::format("text of at most {} bytes", SavedDeck::kMaxJsonColumnBytes),
                        fmt::format("{} bytes", columnText.size()));
  try {
    return parseJson(columnText);
  } catch (const JsonParseError& e) {
    // Rethrown as the same type with the deck and column in front, because the parser knows
    // neither.
    throw JsonParseError(fmt::format("{} {}: {}", record, key, e.what()));
  }
}

}  // namespace

SavedDeck SavedDeck::fromRow(const Json& row) {
  // Errors in deck_id or deck_name can only say SavedDeck; later ones also carry the deck's name.
  const std::string anyDeck(kSavedDeckRecord);
  SavedDeck deck;
  deck.deckId = integer(anyDeck, member(row, "deck_id"), "deck_id");
  deck.deckName = text(anyDeck, member(row, "deck_name"), "deck_name");
  const std::string record = savedDeckRecordName(deck.deckName);
  deck.kingCardId = text(record, member(row, "king_card_id"), "king_card_id");
  deck.castleCardId = textOrNone(record, member(row, "castle_card_id"));
  deck.relicCardIds = textOrNone(record, member(row, "relic_card_ids"));

  const Json contents = savedDeckJsonColumn(record, row, "deck_contents");
  if (!contents.is_array()) throw JsonTypeError(record, "deck_contents", "list", jsonKindName(contents));
  for (std::size_t i = 0; i < contents.size(); ++i) {
    const auto& entry = contents[i];
    const auto path = fmt::format("deck_contents[{}]", i);
    if (!entry.is_object()) throw JsonTypeError(record, path, "map", jsonKindName(entry));
    const auto& cardId = member(entry, "card_id");
    const auto& quantity = member(entry, "quantity");
    if (!cardId.is_string()) throw JsonTypeError(record, path + ".card_id", "text", jsonKindName(cardId));
    const auto count = integer(record, quantity, path + ".quantity", kMinQuantity, kMaxQuantity);
    // A card id listed twice keeps its first place in the order but takes the last quantity: 2
    // followed by 3 loads as 3, not 5.
    deck.cardCounts[cardId.get<std::string>()] = static_cast<int>(count);
  }

  const auto& slots = member(row, "socket_slots");
  // NULL and empty text leave socketSlots as none. A value that is neither null nor text goes on
  // to savedDeckJsonColumn, which throws for it.
  if (!slots.is_null() && !(slots.is_string() && slots.get_ref<const std::string&>().empty())) {
    const Json decoded = savedDeckJsonColumn(record, row, "socket_slots");
    if (!decoded.is_array()) throw JsonTypeError(record, "socket_slots", "list", jsonKindName(decoded));
    std::vector<std::string> list;
    for (std::size_t i = 0; i < decoded.size(); ++i) {
      if (!decoded[i].is_string())
        throw JsonTypeError(record, fmt::format("socket_slots[{}]", i), "text", jsonKindName(decoded[i]));
      list.push_back(decoded[i].get<std::string>());
    }
    deck.socketSlots = std::move(list);
  }

  deck.totalCards = integer(record, member(row, "total_cards"), "total_cards");
  // A missing or NULL flag reads as false instead of raising an error, unlike the required columns
  // around it.
  deck.isValid = member(row, "is_valid") == Json(1);
  deck.createdAt = text(record, member(row, "created_at"), "created_at");
  deck.updatedAt = text(record, member(row, "updated_at"), "updated_at");
  return deck;
}

// Adds up in 64 bits; a deck without entries gives 0.
std::int64_t SavedDeck::dealtCards() const {
  std::int64_t cards = 0;
  for (const auto& [cardId, quantity] : cardCounts) cards += quantity;
  return cards;
}

void SavedDeck::requirePlayableSize() const {
  const std::int64_t cards = dealtCards();
  // Goes by the summed quantities, not by isValid or totalCards: 100 cards pass, 101 throw.
  if (cards > kMaxValidCards)
    throw JsonTypeError(savedDeckRecordName(deckName), "deck_contents", fmt::format("at most {} cards", kMaxValidCards),
                        fmt::format("{} cards", cards));
}

// A missing castle, relic or socket choice is written as null, while a chosen but empty socket
// list is written as an empty list.
Json SavedDeck::toJson() const {
  Json counts = Json::object();
  for (const auto& [cardId, quantity] : cardCounts) counts[cardId] = quantity;
  Json slots = nullptr;
  if (socketSlots) slots = *socketSlots;
  Json out = Json::object();
  out["deck_id"] = deckId;
  out["deck_name"] = deckName;
  out["king_card_id"] = kingCardId;
  out["castle_card_id"] = castleCardId ? Json(*castleCardId) : Json(nullptr);
  out["relic_card_ids"] = relicCardIds ? Json(*relicCardIds) : Json(nullptr);
  out["card_counts"] = std::move(counts);
  out["socket_slots"] = std::move(slots);
  out["total_cards"] = totalCards;
  out["is_valid"] = isValid;
  out["created_at"] = createdAt;
  out["updated_at"] = updatedAt;
  return out;
}

}  // namespace zv
