#include "data/saved_deck.h"

#include <limits>

#include <fmt/format.h>

namespace zv {
namespace {

constexpr const char* kSavedDeckRecord = "SavedDeck";

const Json& member(const Json& row, const char* key) {
  static const Json kNull;
  auto it = row.find(key);
  return it == row.end() ? kNull : *it;
}

std::optional<std::string> textOrNone(const Json& value) {
  if (value.is_null()) return std::nullopt;
  if (!value.is_string()) throw JsonTypeError(kSavedDeckRecord, "", "text", jsonKindName(value));
  const auto& text = value.get_ref<const std::string&>();
  if (text.empty()) return std::nullopt;
  return text;
}

std::string text(const Json& value, const char* key) {
  if (!value.is_string()) throw JsonTypeError(kSavedDeckRecord, key, "text", jsonKindName(value));
  return value.get<std::string>();
}

// A whole JSON number within [low, high]. An unsigned number is read as such: 18446744073709551615
// is out of range, never -1.
std::int64_t integer(const Json& value, const std::string& key,
                     std::int64_t low = std::numeric_limits<std::int64_t>::min(),
                     std::int64_t high = std::numeric_limits<std::int64_t>::max()) {
  if (!value.is_number_integer()) throw JsonTypeError(kSavedDeckRecord, key, "integer", jsonKindName(value));
  const std::optional<std::int64_t> number = jsonAsInt(value);
  if (!number || *number < low || *number > high)
    throw JsonTypeError(kSavedDeckRecord, key, fmt::format("integer from {} to {}", low, high), jsonLogText(value));
  return *number;
}

}  // namespace

SavedDeck SavedDeck::fromRow(const Json& row) {
  SavedDeck deck;
  deck.deckId = integer(member(row, "deck_id"), "deck_id");
  deck.deckName = text(member(row, "deck_name"), "deck_name");
  deck.kingCardId = text(member(row, "king_card_id"), "king_card_id");
  deck.castleCardId = textOrNone(member(row, "castle_card_id"));
  deck.relicCardIds = textOrNone(member(row, "relic_card_ids"));

  const auto contents = parseJson(text(member(row, "deck_contents"), "deck_contents"));
  if (!contents.is_array()) throw JsonTypeError(kSavedDeckRecord, "deck_contents", "list", jsonKindName(contents));
  for (std::size_t i = 0; i < contents.size(); ++i) {
    const auto& entry = contents[i];
    const auto path = fmt::format("deck_contents[{}]", i);
    if (!entry.is_object()) throw JsonTypeError(kSavedDeckRecord, path, "map", jsonKindName(entry));
    const auto& cardId = member(entry, "card_id");
    const auto& quantity = member(entry, "quantity");
    if (!cardId.is_string()) throw JsonTypeError(kSavedDeckRecord, path + ".card_id", "text", jsonKindName(cardId));
    const auto count =
        integer(quantity, path + ".quantity", std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
    deck.cardCounts[cardId.get<std::string>()] = static_cast<int>(count);
  }

  const auto& slots = member(row, "socket_slots");
  if (!slots.is_null() && !(slots.is_string() && slots.get_ref<const std::string&>().empty())) {
    const auto decoded = parseJson(text(slots, "socket_slots"));
    if (!decoded.is_array()) throw JsonTypeError(kSavedDeckRecord, "socket_slots", "list", jsonKindName(decoded));
    std::vector<std::string> list;
    for (std::size_t i = 0; i < decoded.size(); ++i) {
      if (!decoded[i].is_string())
        throw JsonTypeError(kSavedDeckRecord, fmt::format("socket_slots[{}]", i), "text", jsonKindName(decoded[i]));
      list.push_back(decoded[i].get<std::string>());
    }
    deck.socketSlots = std::move(list);
  }

  deck.totalCards = integer(member(row, "total_cards"), "total_cards");
  deck.isValid = member(row, "is_valid") == Json(1);
  deck.createdAt = text(member(row, "created_at"), "created_at");
  deck.updatedAt = text(member(row, "updated_at"), "updated_at");
  return deck;
}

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
