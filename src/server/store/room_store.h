#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "server/rating/elo.h"
#include "server/store/deck_store.h"
#include "server/store/sql_database.h"

namespace zv::server {

// The end a room is given when the host closes its lobby before anyone joined.
inline constexpr std::string_view kLobbyClosedReason = "lobby closed";

// The digests of a seat's one-time game token and its seat key, with their expiry times. The
// clear values go to the player once and are never stored.
struct SeatKeyDigests {
  std::string gameTokenDigest;
  std::int64_t gameTokenExpiresAt = 0;
  std::string seatKeyDigest;
  std::int64_t seatKeyExpiresAt = 0;
};

// A player's seat in a room of the game server.
struct SeatView {
  std::string roomId;
  std::string matchId;
  int seat = 0;  // 1 or 2
  std::string roomStatus;
  std::optional<std::string> opponentUsername;
};

// What a player is busy with, from the most binding.
enum class Engagement { free, queued, hostingLobby, inMatch };

// A lobby and the names around it.
struct LobbyRecord {
  std::string id;
  std::string name;
  std::string status;  // "waiting", "in_game" or "closed"
  std::string hostUserId;
  std::string hostUsername;
  std::int64_t hostElo = 0;
  std::optional<std::string> guestUserId;
  std::optional<std::string> guestUsername;
  std::string roomId;
  std::string matchId;
  std::int64_t createdAt = 0;
};

enum class LobbyRefusal { none, notFound, notWaiting, ownLobby, busy, inGame };

template <typename T>
struct LobbyOutcome {
  LobbyRefusal refusal = LobbyRefusal::none;
  Engagement engagement = Engagement::free;  // with LobbyRefusal::busy
  std::optional<T> value;
};

// What the game server learns from a seat's game token and seat key.
struct SeatClaim {
  std::string roomId;
  std::string matchId;
  int seat = 0;
  std::string userId;
  std::string username;
  std::string deckId;
  std::int64_t elo = 0;
  // The deck the seat's account holds under `deckId`: the seat must bring this very deck.
  std::optional<DeckRecord> deck;
};

// One seat's share of a finished match.
struct SeatResult {
  int seat = 0;
  std::string userId;
  MatchOutcome outcome = MatchOutcome::draw;
  std::int64_t eloBefore = 0;
  std::int64_t eloAfter = 0;
};

struct MatchResult {
  std::string roomId;
  std::string matchId;
  int winnerSeat = 0;  // 0 for a draw
  std::vector<SeatResult> seats;
};

enum class RoomEnd { ended, alreadyEnded, notFound };

// Rooms, their two seats and the lobbies that lead to them: what the account service hands out
// and what the game server checks and writes back. A room is "open" while its lobby waits,
// "ready" once both seats are taken, "playing" once the game server took a seat, and at last
// "finished" or "abandoned".
class RoomStore {
 public:
  // An open lobby is closed this long after it was made; its host's game token lasts as long.
  static constexpr std::int64_t kOpenLobbyLifetimeMs = 30 * 60 * 1000;
  // A full room whose players never reached the game server is given up after this long.
  static constexpr std::int64_t kUnclaimedRoomMs = 10 * 60 * 1000;
  // A match the game server never reported on is given up after this long.
  static constexpr std::int64_t kSilentMatchMs = 6 * 60 * 60 * 1000;

  explicit RoomStore(SqlDatabase& database) : _database(database) {}

  SqlDatabase& database() const { return _database; }

  // The waiting lobbies of other hosts, oldest first, at most `limit`.
  std::vector<LobbyRecord> openLobbies(std::string_view viewerId, int limit);
  // A lobby with its room; the host takes seat 1 with `hostKeys`.
  LobbyOutcome<LobbyRecord> createLobby(std::string_view hostId, std::string_view deckId, std::string_view name,
                                        const SeatKeyDigests& hostKeys, std::int64_t now);
  // The lobby as its host or its guest sees it; notFound for anyone else.
  LobbyOutcome<LobbyRecord> lobbyFor(std::string_view lobbyId, std::string_view userId);
  // The guest takes seat 2 and the room is ready. One guest wins a race for the same lobby.
  LobbyOutcome<LobbyRecord> joinLobby(std::string_view lobbyId, std::string_view guestId, std::string_view deckId,
                                      const SeatKeyDigests& guestKeys, std::int64_t now);
  // Only the host closes a lobby, and only while it waits; closing a closed lobby is no error.
  LobbyOutcome<LobbyRecord> closeLobby(std::string_view lobbyId, std::string_view hostId, std::int64_t now);

  Engagement engagementOf(std::string_view userId);
  // The player's room that is ready or playing, with fresh keys for the seat; the earlier keys of
  // that seat stop working. A matched search the player had not yet read is settled with it.
  std::optional<SeatView> rejoinActiveRoom(std::string_view userId, const SeatKeyDigests& keys, std::int64_t now);

  // The game server's check of a joining player: the seat whose seat key and unexpired game token
  // these are, in a room not yet ended. The token is spent, so it works once; the room is playing.
  std::optional<SeatClaim> redeemSeat(std::string_view roomId, std::string_view seatKeyDigest,
                                      std::string_view gameTokenDigest, std::int64_t now);
  // Whether the seat key is still the key of that seat and unexpired: a newer key of the seat
  // (`rejoinActiveRoom`) replaces it. An ended room's keys still hold, for a seat that comes back
  // for the end it missed.
  bool seatKeyHolds(std::string_view roomId, std::string_view seatKeyDigest, int seat, std::int64_t now);
  // The game server's result: both players' totals and ratings (K 32) change, once. Nullopt when
  // the room is unknown, lacks a player or has already ended.
  std::optional<MatchResult> recordResult(std::string_view roomId, int winnerSeat, std::string_view reason,
                                          std::int64_t now);
  // Ends a room that is not over without touching ratings; its lobby closes and a search matched
  // to it is dropped.
  RoomEnd abandonRoom(std::string_view roomId, std::string_view reason, std::int64_t now);

  // Of these rooms, the ones that have ended (finished or abandoned), each with why; in no order.
  std::vector<std::pair<std::string, std::string>> endedRooms(const std::vector<std::string>& roomIds);

  // Closes lobbies past their lifetime and gives up rooms nobody reached or reported on. Answers
  // how many rooms ended.
  std::int64_t sweepStaleRooms(std::int64_t now);

 private:
  SqlDatabase& _database;
};

}  // namespace zv::server
