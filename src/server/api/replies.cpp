/*
 * Builds the JSON objects that replies are made of. Each builder copies a store record into a new
 * object and passes the record's millisecond times through isoUtc, so times read alike in all of
 * them. No state is shared between calls.
 */
#include "server/api/replies.h"

#include <fmt/format.h>

#include <ctime>

#include "server/rating/elo.h"

namespace zv::server::replies {

std::string isoUtc(std::int64_t epochMillis) {
  auto seconds = static_cast<std::time_t>(epochMillis / 1000);
  auto millis = epochMillis % 1000;
  // Division truncates toward zero, so a time before 1970 leaves a negative remainder. For -1 this
  // gives second 0 and -1 ms, corrected to second -1 and 999 ms: "1969-12-31T23:59:59.999Z".
  if (millis < 0) {
    millis += 1000;
    --seconds;
  }
  std::tm parts{};
  // gmtime_r fills the caller's struct, where gmtime would share one static buffer between
  // threads.
  gmtime_r(&seconds, &parts);
  return fmt::format("{:04}-{:02}-{:02}T{:02}:{:02}:{:02}.{:03}Z", parts.tm_year + 1900, parts.tm_mon + 1,
                     parts.tm_mday, parts.tm_hour, parts.tm_min, parts.tm_sec, millis);
}

Json profile(const UserRecord& user) {
  Json body = Json::object();
  body["userId"] = user.id;
  body["username"] = user.username;
  body["displayName"] = user.username;
  body["email"] = user.email;
  body["currentElo"] = user.currentElo;
  body["peakElo"] = user.peakElo;
  // The tier follows the current rating, not the peak, and is worked out anew for each reply.
  body["rankTier"] = rankTierFor(user.currentElo);
  body["totalMatchesPlayed"] = user.totalMatches;
  body["totalWins"] = user.totalWins;
  body["totalLosses"] = user.totalLosses;
  body["createdAt"] = isoUtc(user.createdAt);
  return body;
}

Json deck(const DeckRecord& deck) {
  Json body = Json::object();
  body["deckId"] = deck.id;
  body["deckName"] = deck.name;
  body["cardIds"] = deck.cardIds;
  body["kingCardId"] = deck.kingCardId;
  body["castleCardId"] = deck.castleCardId;
  body["relicCardIds"] = deck.relicCardIds;
  body["createdAt"] = isoUtc(deck.createdAt);
  body["updatedAt"] = isoUtc(deck.updatedAt);
  return body;
}

Json lobbyEntry(const LobbyRecord& lobby) {
  Json body = Json::object();
  body["lobbyId"] = lobby.id;
  body["hostUsername"] = lobby.hostUsername;
  body["hostElo"] = lobby.hostElo;
  body["lobbyName"] = lobby.name;
  body["createdAt"] = isoUtc(lobby.createdAt);
  return body;
}

}  // namespace zv::server::replies
