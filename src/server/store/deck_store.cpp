/*
 * Keeps decks as rows of one table, with each list of card ids held as JSON text in a single
 * column. A record's lists are written through listText, and deckFromRow turns a row back into a
 * record by column position. The DeckStore methods each open a transaction of their own, while
 * readDeck joins one the caller already has open. Statements that read or change existing rows
 * match on the owner's id, so a foreign deck looks just like a missing one.
 */
#include "server/store/deck_store.h"

#include "core/json/json.h"
#include "server/security/secrets.h"

namespace zv::server {

namespace {

// The order is a contract with deckFromRow, which reads by position from 0 (id) to 8 (updated_at).
// A column moved or inserted here must move there too.
constexpr std::string_view kDeckColumns =
    "id, user_id, name, card_ids, king_card_id, castle_card_id, relic_card_ids, created_at, updated_at";

// An empty list is stored as "[]", which listFrom reads back as an empty list.
std::string listText(const std::vector<std::string>& ids) { return Json(ids).dump(); }

// Throws rather than dropping a bad entry, so a damaged row fails the whole call instead of giving
// a deck with fewer cards.
std::vector<std::string> listFrom(const std::string& text) {
  const auto parsed = parseJson(text);
  if (!parsed.is_array()) throw SqlError("a deck's card list is no JSON list");
  std::vector<std::string> ids;
  ids.reserve(parsed.size());
  for (const auto& id : parsed) {
    if (!id.is_string()) throw SqlError("a deck's card list holds something other than texts");
    ids.push_back(id.get<std::string>());
  }
  return ids;
}

DeckRecord deckFromRow(const SqlRow& row) {
  return DeckRecord{.id = row.text(0),
                    .userId = row.text(1),
                    .name = row.text(2),
                    .cardIds = listFrom(row.text(3)),
                    .kingCardId = row.text(4),
                    .castleCardId = row.text(5),
                    .relicCardIds = listFrom(row.text(6)),
                    .createdAt = row.integer(7),
                    .updatedAt = row.integer(8)};
}

}  // namespace

std::optional<DeckRecord> readDeck(SqlSession& session, std::string_view userId, std::string_view deckId) {
  const auto row =
      session.queryOne("SELECT " + std::string(kDeckColumns) + " FROM decks WHERE id = $1 AND user_id = $2",
                       {std::string(deckId), std::string(userId)});
  if (!row) return std::nullopt;
  return deckFromRow(*row);
}

std::vector<DeckRecord> DeckStore::listDecks(std::string_view userId) {
  return _database.transaction([&](SqlSession& session) {
    std::vector<DeckRecord> decks;
    // The id settles the order of decks created at the same time, so the list does not shuffle
    // between calls.
    for (const auto& row :
         session.query("SELECT " + std::string(kDeckColumns) + " FROM decks WHERE user_id = $1 ORDER BY created_at, id",
                       {std::string(userId)})) {
      decks.push_back(deckFromRow(row));
    }
    return decks;
  });
}

std::optional<DeckRecord> DeckStore::findDeck(std::string_view userId, std::string_view deckId) {
  return _database.transaction([&](SqlSession& session) { return readDeck(session, userId, deckId); });
}

std::int64_t DeckStore::countDecks(std::string_view userId) {
  return _database.transaction([&](SqlSession& session) {
    // A bare count(*) answers with one row even when nothing matches, so the result is
    // dereferenced unchecked.
    return session.queryOne("SELECT count(*) FROM decks WHERE user_id = $1", {std::string(userId)})->integer(0);
  });
}

DeckRecord DeckStore::createDeck(DeckRecord deck, std::int64_t now) {
  // Whatever id and time stamps the caller filled in are overwritten; the owner is taken from the
  // record as it stands.
  deck.id = newRecordId();
  deck.createdAt = now;
  deck.updatedAt = now;
  _database.transact([&](SqlSession& session) {
    session.execute(
        "INSERT INTO decks (id, user_id, name, card_ids, king_card_id, castle_card_id, relic_card_ids, created_at, "
        "updated_at) VALUES ($1, $2, $3, $4, $5, $6, $7, $8, $9)",
        {deck.id, deck.userId, deck.name, listText(deck.cardIds), deck.kingCardId, deck.castleCardId,
         listText(deck.relicCardIds), deck.createdAt, deck.updatedAt});
  });
  return deck;
}

std::optional<DeckRecord> DeckStore::updateDeck(DeckRecord deck, std::int64_t now) {
  return _database.transaction([&](SqlSession& session) -> std::optional<DeckRecord> {
    // Checking the owner and writing are one statement, so no other change can slip in between.
    // created_at is not set, and the record returned is built from the stored row, so it carries
    // the original creation time and not the one in `deck`.
    const auto row = session.queryOne(
        "UPDATE decks SET name = $3, card_ids = $4, king_card_id = $5, castle_card_id = $6, relic_card_ids = $7, "
        "updated_at = $8 WHERE id = $1 AND user_id = $2 RETURNING " +
            std::string(kDeckColumns),
        {deck.id, deck.userId, deck.name, listText(deck.cardIds), deck.kingCardId, deck.castleCardId,
         listText(deck.relicCardIds), now});
    if (!row) return std::nullopt;
    return deckFromRow(*row);
  });
}

}  // namespace zv::server
