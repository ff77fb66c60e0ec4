// The saved-deck operations of the database door (table local_decks).
#include "data/database_helper.h"

#include "core/time/local_time.h"
#include "data/database_tables.h"

namespace zv {

// Builds the whole row first, then looks the name up and either updates the stored deck or inserts
// a new one. Saving again under the same name therefore keeps the deck_id.
Task<std::int64_t> DatabaseHelper::saveDeck(DeckSaveRequest deck) {
  Json contents = Json::array();
  std::int64_t total = 0;
  for (const auto& [cardId, quantity] : deck.cardCounts) {
    contents.push_back(Json{{"card_id", cardId}, {"quantity", quantity}});
    total += quantity;
  }
  // The size only sets a flag and refuses nothing: totals of 59 and 101 are stored with is_valid
  // 0, totals of 60 and 100 with 1.
  const bool valid = total >= SavedDeck::kMinValidCards && total <= SavedDeck::kMaxValidCards;
  const auto now = nowLocalIsoTimestamp();

  Json values = Json::object();
  values["deck_name"] = deck.deckName;
  values["king_card_id"] = deck.kingCardId;
  // A missing castle or relic is stored as empty text, which SavedDeck::fromRow reads back as
  // none.
  values["castle_card_id"] = deck.castleCardId.value_or("");
  values["relic_card_ids"] = deck.relicCardIds.value_or("");
  values["deck_contents"] = contents.dump();
  // The list is stored as JSON text inside a text column. No choice becomes NULL and an empty list
  // becomes "[]", so the two stay distinct when loaded.
  values["socket_slots"] = deck.socketSlots ? Json(Json(*deck.socketSlots).dump()) : Json(nullptr);
  values["total_cards"] = total;
  values["is_valid"] = valid ? 1 : 0;
  values["updated_at"] = now;

  auto connection = _connection();
  const auto existing = connection->query(db::kLocalDecks, {.where = "deck_name = ?", .whereArgs = {deck.deckName}});
  if (!existing.empty()) {
    connection->update(db::kLocalDecks, values, "deck_name = ?", {deck.deckName});
    co_return existing.front().at("deck_id").get<std::int64_t>();
  }
  // Set only on the insert path, so that updates leave the first save time alone.
  values["created_at"] = now;
  co_return connection->insert(db::kLocalDecks, values);
}

Task<std::optional<SavedDeck>> DatabaseHelper::loadDeck(std::string deckName) {
  const auto rows = _connection()->query(db::kLocalDecks, {.where = "deck_name = ?", .whereArgs = {deckName}});
  if (rows.empty()) co_return std::nullopt;
  co_return _parseDeckRow(rows.front());
}

Task<std::optional<SavedDeck>> DatabaseHelper::loadDeckById(std::int64_t deckId) {
  const auto rows = _connection()->query(db::kLocalDecks, {.where = "deck_id = ?", .whereArgs = {deckId}});
  if (rows.empty()) co_return std::nullopt;
  co_return _parseDeckRow(rows.front());
}

Task<std::vector<Json>> DatabaseHelper::getAllDecks() {
  co_return _connection()->query(db::kLocalDecks, {.orderBy = "updated_at DESC"});
}

Task<std::int64_t> DatabaseHelper::deleteDeck(std::string deckName) {
  co_return _connection()->deleteRows(db::kLocalDecks, "deck_name = ?", {deckName});
}

}  // namespace zv
