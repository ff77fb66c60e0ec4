// The lobby routes of the account service: list, host, poll, join and close.
#include "core/json/json_reader.h"
#include "core/log/log.h"
#include "server/api/account_api.h"
#include "server/api/engagement_text.h"
#include "server/api/log_text.h"
#include "server/api/replies.h"
#include "server/api/request_body.h"
#include "server/api/seat_keys.h"

namespace zv::server {

namespace {

constexpr std::size_t kMaxLobbyName = 64;

// Turns a store's refusal into the HTTP error the client sees. `engagement` is read only for
// `busy`, where it picks the text. `none` leaves the switch and ends in the 500, which valueOf
// reaches when an outcome has neither a refusal nor a value.
[[noreturn]] void refuse(LobbyRefusal refusal, Engagement engagement) {
  switch (refusal) {
    case LobbyRefusal::notFound:
      throw ApiError(404, "Lobby not found");
    case LobbyRefusal::notWaiting:
      throw ApiError(409, "Lobby is no longer open");
    case LobbyRefusal::ownLobby:
      throw ApiError(409, "You cannot join your own lobby");
    case LobbyRefusal::busy:
      throw ApiError(409, busyRefusal(engagement));
    case LobbyRefusal::inGame:
      throw ApiError(409, "The lobby's game has started");
    case LobbyRefusal::none:
      break;
  }
  throw ApiError(500, "Internal server error");
}

// Unwraps a store outcome so that a route can go on with the plain record: the outcome is taken by
// value, its record is moved out, and anything else leaves through refuse as an ApiError.
template <typename T>
T valueOf(LobbyOutcome<T> outcome) {
  if (outcome.refusal != LobbyRefusal::none || !outcome.value) refuse(outcome.refusal, outcome.engagement);
  return std::move(*outcome.value);
}

}  // namespace

// The caller's id and the length limit both go to the store, so nothing is filtered here. With no
// open lobby the reply is an empty array, not an error.
ApiResponse AccountApi::_listLobbies(const Call& call) {
  const auto user = _authenticate(call.request);
  Json list = Json::array();
  for (const auto& lobby : _rooms.openLobbies(user.id, kMaxListedLobbies)) list.push_back(replies::lobbyEntry(lobby));
  return ApiResponse::ok(std::move(list));
}

// The checks run from caller to body to deck, and each throws, so secrets are made and the store
// is changed only for a request that passed them all.
ApiResponse AccountApi::_createLobby(const Call& call) {
  const auto user = _authenticate(call.request);
  const auto request = body::parseObject(call.request.body);
  const JsonReader reader(request, "lobby");
  const auto deckId = reader.requiredText("deckId");
  const auto name = reader.requiredText("lobbyName");
  // The limits are repeated as words in the refusal, so a change of kMaxLobbyName has to reach
  // this text too.
  body::checkText(name, 1, kMaxLobbyName, "Lobby name must be 1 to 64 characters");
  if (!_decks.findDeck(user.id, deckId)) throw ApiError(404, "Deck not found");

  const auto keys = issueSeatKeys(_now());
  // The store gets the digests alone; the clear secrets stay in `keys` for the reply. If the store
  // refuses, valueOf throws and the secrets are dropped without having been sent to anyone.
  const auto lobby = valueOf(_rooms.createLobby(user.id, deckId, name, keys.digests, _now()));
  log::info("[AccountServer] Lobby {} opened by \"{}\"", lobby.id, printableForLog(user.username));
  Json reply = Json::object();
  reply["lobbyId"] = lobby.id;
  reply["roomId"] = lobby.roomId;
  reply["gameToken"] = keys.gameToken;
  reply["gameServerUrl"] = _seatAddress(keys.seatKey);
  // The host holds seat 1 and the player who joins holds seat 2; _lobbyStatus and _joinLobby
  // answer with the same numbers.
  reply["playerNumber"] = 1;
  reply["lobbyName"] = lobby.name;
  return ApiResponse::ok(std::move(reply));
}

// A poll issues no seat keys. The game token and the seat's address are handed out once, by
// _createLobby or _joinLobby, so a client has to keep them from that reply.
ApiResponse AccountApi::_lobbyStatus(const Call& call) {
  const auto user = _authenticate(call.request);
  const auto lobby = valueOf(_rooms.lobbyFor(call.ids.at(0), user.id));
  // Whoever the store lets through and is not the host is answered as player 2.
  const bool host = lobby.hostUserId == user.id;
  Json reply = Json::object();
  reply["lobbyId"] = lobby.id;
  reply["status"] = lobby.status;
  reply["lobbyName"] = lobby.name;
  reply["hostUsername"] = lobby.hostUsername;
  // Until a guest has joined, the host's reply has neither "guestUsername" nor "opponentUsername";
  // the keys are left out, not sent empty.
  if (lobby.guestUsername) reply["guestUsername"] = *lobby.guestUsername;
  if (host && lobby.guestUsername) reply["opponentUsername"] = *lobby.guestUsername;
  if (!host) reply["opponentUsername"] = lobby.hostUsername;
  reply["roomId"] = lobby.roomId;
  reply["playerNumber"] = host ? 1 : 2;
  return ApiResponse::ok(std::move(reply));
}

// Mirrors _createLobby for the second seat: the deck must be found under the joining user's id
// before keys are issued and the store is asked to seat the player.
ApiResponse AccountApi::_joinLobby(const Call& call) {
  const auto user = _authenticate(call.request);
  const auto request = body::parseObject(call.request.body);
  const JsonReader reader(request, "lobby join");
  const auto deckId = reader.requiredText("deckId");
  if (!_decks.findDeck(user.id, deckId)) throw ApiError(404, "Deck not found");

  const auto keys = issueSeatKeys(_now());
  const auto lobby = valueOf(_rooms.joinLobby(call.ids.at(0), user.id, deckId, keys.digests, _now()));
  log::info("[AccountServer] Lobby {} joined by \"{}\"", lobby.id, printableForLog(user.username));
  Json reply = Json::object();
  reply["lobbyId"] = lobby.id;
  reply["gameToken"] = keys.gameToken;
  reply["gameServerUrl"] = _seatAddress(keys.seatKey);
  reply["roomId"] = lobby.roomId;
  reply["playerNumber"] = 2;
  reply["opponentUsername"] = lobby.hostUsername;
  return ApiResponse::ok(std::move(reply));
}

// The status in the reply is read from the record the store returns, so it tells what the store
// made of the lobby.
ApiResponse AccountApi::_closeLobby(const Call& call) {
  const auto user = _authenticate(call.request);
  const auto lobby = valueOf(_rooms.closeLobby(call.ids.at(0), user.id, _now()));
  Json reply = Json::object();
  reply["lobbyId"] = lobby.id;
  reply["status"] = lobby.status;
  return ApiResponse::ok(std::move(reply));
}

}  // namespace zv::server
