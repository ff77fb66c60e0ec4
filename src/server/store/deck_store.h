#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "server/store/sql_database.h"

namespace zv::server {

// A deck a player uploaded, named by the server's own id.
struct DeckRecord {
  std::string id;
  std::string userId;
  std::string name;
  std::vector<std::string> cardIds;  // one entry per copy
  std::string kingCardId;            // the champion
  std::string castleCardId;
  std::vector<std::string> relicCardIds;
  std::int64_t createdAt = 0;
  std::int64_t updatedAt = 0;
};

// The owner's deck by its id inside a transaction under way; nullopt when the owner has no such deck.
std::optional<DeckRecord> readDeck(SqlSession& session, std::string_view userId, std::string_view deckId);

// The decks of every player. A player reaches only their own decks: every call names the owner.
class DeckStore {
 public:
  explicit DeckStore(SqlDatabase& database) : _database(database) {}

  // Oldest first.
  std::vector<DeckRecord> listDecks(std::string_view userId);
  std::optional<DeckRecord> findDeck(std::string_view userId, std::string_view deckId);
  std::int64_t countDecks(std::string_view userId);
  // Gives the deck a fresh id and both time stamps.
  DeckRecord createDeck(DeckRecord deck, std::int64_t now);
  // Replaces the contents of the owner's deck `deck.id`; nullopt when the owner has no such deck.
  std::optional<DeckRecord> updateDeck(DeckRecord deck, std::int64_t now);

 private:
  SqlDatabase& _database;
};

}  // namespace zv::server
