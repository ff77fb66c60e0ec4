// The matchmaking queue and the running match: queue, poll, leave, rejoin, and the game server's
// report of an abandoned room.
#include "core/json/json_reader.h"
#include "core/log/log.h"
#include "server/api/account_api.h"
#include "server/api/engagement_text.h"
#include "server/api/log_text.h"
#include "server/api/request_body.h"
#include "server/api/seat_keys.h"
#include "server/security/secrets.h"

namespace zv::server {

namespace {

// Counted in UTF-16 units by checkText; the refusal text in _roomAbandoned spells the number out
// and must change with it.
constexpr std::size_t kMaxReason = 64;

}  // namespace

// Entering the queue hands out no seat keys; a client learns of its match, and gets the keys for
// it, by polling _queueStatus.
ApiResponse AccountApi::_joinQueue(const Call& call) {
  const auto user = _authenticate(call.request);
  const auto request = body::parseObject(call.request.body);
  const JsonReader reader(request, "queue entry");
  const auto deckId = reader.requiredText("deckId");
  if (!_decks.findDeck(user.id, deckId)) throw ApiError(404, "Deck not found");
  // Only `queued` goes on to the reply. The two engagements share busyRefusal with the lobby
  // routes, so a busy player reads the same wording from both.
  switch (_queue.join(user.id, deckId, _now())) {
    case QueueJoin::queued:
      break;
    case QueueJoin::alreadyQueued:
      throw ApiError(409, "Already in queue");
    case QueueJoin::inMatch:
      throw ApiError(409, busyRefusal(Engagement::inMatch));
    case QueueJoin::hostingLobby:
      throw ApiError(409, busyRefusal(Engagement::hostingLobby));
  }
  return ApiResponse::ok(Json{{"status", "searching"}});
}

// Each poll makes new seat keys beforehand, because the queue needs their digests in the same call
// that may report a match. Only the `matched` reply reveals the clear secrets; for the other
// outcomes they are discarded when the method returns.
ApiResponse AccountApi::_queueStatus(const Call& call) {
  const auto user = _authenticate(call.request);
  const auto keys = issueSeatKeys(_now());
  const auto poll = _queue.poll(user.id, keys.digests, _now());
  Json reply = Json::object();
  switch (poll.kind) {
    case QueuePoll::Kind::notInQueue:
      reply["status"] = "not_in_queue";
      break;
    case QueuePoll::Kind::searching:
      reply["status"] = "searching";
      reply["queuePosition"] = poll.standing.position;
      reply["waitTimeSeconds"] = poll.standing.waitedMs / 1000;
      reply["currentEloRange"] = poll.standing.eloRange;
      break;
    case QueuePoll::Kind::matched: {
      log::info("[AccountServer] \"{}\" matched into room {} as player {}", printableForLog(user.username),
                poll.seat.roomId, poll.seat.seat);
      Json match = Json::object();
      match["matchId"] = poll.seat.matchId;
      match["gameToken"] = keys.gameToken;
      match["gameServerUrl"] = _seatAddress(keys.seatKey);
      match["roomId"] = poll.seat.roomId;
      match["playerNumber"] = poll.seat.seat;
      // Here the key is present even without a name, as an empty string, whereas _activeMatch
      // leaves it out.
      match["opponentUsername"] = poll.seat.opponentUsername.value_or("");
      reply["status"] = "matched";
      reply["match"] = std::move(match);
      break;
    }
  }
  return ApiResponse::ok(std::move(reply));
}

// The result of leaving is dropped on purpose, so a repeated call, or one from a player who was
// not queued, gets the same answer.
ApiResponse AccountApi::_leaveQueue(const Call& call) {
  const auto user = _authenticate(call.request);
  (void)_queue.leave(user.id);
  return ApiResponse::ok(Json{{"status", "not_in_queue"}});
}

// Lets a client that lost its match get back in. As in _queueStatus, the keys are made before it
// is known whether there is a seat, and they appear in the reply only if there is one.
ApiResponse AccountApi::_activeMatch(const Call& call) {
  const auto user = _authenticate(call.request);
  const auto keys = issueSeatKeys(_now());
  const auto seat = _rooms.rejoinActiveRoom(user.id, keys.digests, _now());
  Json reply = Json::object();
  reply["hasActiveGame"] = seat.has_value();
  if (seat) {
    // "gameId" and "roomId" carry the same value.
    reply["gameId"] = seat->roomId;
    reply["matchId"] = seat->matchId;
    reply["gameServerUrl"] = _seatAddress(keys.seatKey);
    reply["roomId"] = seat->roomId;
    reply["playerNumber"] = seat->seat;
    reply["gameToken"] = keys.gameToken;
    if (seat->opponentUsername) reply["opponentUsername"] = *seat->opponentUsername;
  }
  return ApiResponse::ok(std::move(reply));
}

// Called by the game server, so the shared server key stands in for a player's login. The key is
// checked before the body is parsed: a caller without it gets the 401 whatever room it names.
ApiResponse AccountApi::_roomAbandoned(const Call& call) {
  // Without a configured key the route does not exist, so nobody can end rooms.
  if (!_settings.serverApiKey) throw ApiError(404, "Not found");
  // A missing key and a wrong one get the same answer, and the first test keeps the second from
  // dereferencing an empty optional.
  if (!call.request.serverApiKey || !secretsEqual(*call.request.serverApiKey, *_settings.serverApiKey)) {
    throw ApiError(401, "Invalid server key");
  }
  const auto request = body::parseObject(call.request.body);
  const JsonReader reader(request, "abandoned room");
  const auto roomId = reader.requiredText("roomId");
  const auto reason = reader.text("reason", "abandoned");
  // The minimum of 1 refuses a reason sent as an empty string.
  body::checkText(reason, 1, kMaxReason, "Reason must be 1 to 64 characters");
  // Only the report that ends the room succeeds; one for a room already over gets a 409.
  switch (_rooms.abandonRoom(roomId, reason, _now())) {
    case RoomEnd::ended:
      // Both texts come from the request body, so they are escaped before they reach the log.
      log::info("[AccountServer] Room {} abandoned: {}", printableForLog(roomId), printableForLog(reason));
      break;
    case RoomEnd::alreadyEnded:
      throw ApiError(409, "Room has already ended");
    case RoomEnd::notFound:
      throw ApiError(404, "Room not found");
  }
  Json reply = Json::object();
  reply["roomId"] = roomId;
  reply["status"] = "abandoned";
  return ApiResponse::ok(std::move(reply));
}

}  // namespace zv::server
