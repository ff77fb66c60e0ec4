#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "server/store/room_store.h"
#include "server/store/sql_database.h"

// Statements that the lobby, the queue and the game server's calls share inside their own
// transactions.
namespace zv::server::rooms {

inline constexpr std::string_view kOpen = "open";        // a lobby waits for its guest
inline constexpr std::string_view kReady = "ready";      // both seats taken; the game server may start
inline constexpr std::string_view kPlaying = "playing";  // the game server took a seat
inline constexpr std::string_view kFinished = "finished";
inline constexpr std::string_view kAbandoned = "abandoned";

// A room and its seat 1; answers the room's id and match id.
struct NewRoom {
  std::string roomId;
  std::string matchId;
};
NewRoom insertRoom(SqlSession& session, std::string_view kind, std::string_view status, std::int64_t now);
void insertSeat(SqlSession& session, std::string_view roomId, int seat, std::string_view userId,
                std::string_view deckId, const SeatKeyDigests* keys);
// Replaces the seat's game token and seat key; the earlier ones stop working.
void setSeatKeys(SqlSession& session, std::string_view roomId, int seat, const SeatKeyDigests& keys);
void setRoomStatus(SqlSession& session, std::string_view roomId, std::string_view status, std::int64_t now);

// What a player is busy with; a busy player may neither queue nor host nor join.
Engagement engagementOf(SqlSession& session, std::string_view userId);
// Holds the player's row until the transaction ends, so two calls that change what one player is
// busy with take turns (no lock in SQLite, whose transactions already do).
void lockPlayer(SqlSession& session, std::string_view userId);

// Deletes the journal of the room's match: an ended room is never rebuilt.
void dropJournal(SqlSession& session, std::string_view roomId);

// The name in the room's other seat, if it is taken.
std::optional<std::string> opponentName(SqlSession& session, std::string_view roomId, int seat);

}  // namespace zv::server::rooms
