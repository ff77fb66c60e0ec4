#pragma once

#include <cstdint>
#include <string>

#include "core/json/json.h"
#include "server/store/deck_store.h"
#include "server/store/room_store.h"
#include "server/store/user_store.h"

// The JSON objects the account service answers with, keys in the order the clients read them.
namespace zv::server::replies {

// "2026-01-01T09:30:05.123Z": ISO 8601 in UTC with milliseconds.
std::string isoUtc(std::int64_t epochMillis);

// "userId", "username", "displayName", "email", "currentElo", "peakElo", "rankTier",
// "totalMatchesPlayed", "totalWins", "totalLosses", "createdAt".
Json profile(const UserRecord& user);
// "deckId", "deckName", "cardIds", "kingCardId", "castleCardId", "relicCardIds", "createdAt",
// "updatedAt".
Json deck(const DeckRecord& deck);
// One entry of the lobby list: "lobbyId", "hostUsername", "hostElo", "lobbyName", "createdAt".
Json lobbyEntry(const LobbyRecord& lobby);

}  // namespace zv::server::replies
