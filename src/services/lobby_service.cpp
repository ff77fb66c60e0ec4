/*
 * Turns each lobby call into one authenticated HTTP request and its JSON reply into a typed value.
 * The LobbyService coroutines build the path and body, wait for the shared account service, check
 * the status code and pass the body to a fromJson function, which checks the members while reading
 * them. Failures leave as exceptions: OnlineServiceError for a refused request, JsonTypeError for
 * a reply of the wrong shape. Cancelling is the exception, since its reply is not looked at.
 */
#include "services/lobby_service.h"

#include <fmt/format.h>

#include "core/json/json_reader.h"
#include "core/log/log.h"
#include "core/time/local_time.h"
#include "services/online_api.h"

namespace zv {
namespace {

constexpr std::string_view kLobbiesPath = "/api/lobbies";

// Status and cancel requests use this path as it is, while joinLobby appends "/join", so it must
// not end in a slash.
std::string lobbyPath(const std::string& lobbyId) { return std::string(kLobbiesPath) + "/" + pathSegment(lobbyId); }

}  // namespace

LobbyInfo LobbyInfo::fromJson(const Json& object) {
  const JsonReader reader(object, "LobbyInfo");
  LobbyInfo info;
  info.lobbyId = reader.requiredText("lobbyId");
  info.hostUsername = reader.requiredText("hostUsername");
  info.hostElo = static_cast<int>(reader.requiredInt("hostElo"));
  info.lobbyName = reader.requiredText("lobbyName");
  const auto createdAt = reader.requiredText("createdAt");
  const auto instant = parseIsoTimestamp(createdAt);
  // The next line dereferences `instant`, so fail() has to throw here. Looking up "createdAt" in
  // the object is sound at this point because requiredText has already found it.
  if (!instant) reader.fail("createdAt", "ISO 8601 date and time", object.at("createdAt"));
  info.createdAt = *instant;
  return info;
}

LobbyCreatedInfo LobbyCreatedInfo::fromJson(const Json& object) {
  const JsonReader reader(object, "LobbyCreatedInfo");
  LobbyCreatedInfo info;
  info.lobbyId = reader.requiredText("lobbyId");
  info.roomId = reader.requiredText("roomId");
  info.gameToken = reader.requiredText("gameToken");
  info.gameServerUrl = reader.requiredText("gameServerUrl");
  info.playerNumber = static_cast<int>(reader.requiredInt("playerNumber"));
  return info;
}

LobbyJoinedInfo LobbyJoinedInfo::fromJson(const Json& object) {
  // The braces fill the GameSeat base, which is all the data this struct has. The last argument
  // names the id member that is checked in this reply.
  return {gameSeatFromJson(object, "LobbyJoinedInfo", "lobbyId")};
}

LobbyStatusInfo LobbyStatusInfo::fromJson(const Json& object) {
  const JsonReader reader(object, "LobbyStatusInfo");
  (void)reader.requiredText("lobbyId");
  // These calls are made for the check alone: a member may be absent, but one of the wrong kind
  // fails the whole reply. Removing them would let such a reply through.
  for (const auto* key : {"guestUsername", "gameToken", "gameServerUrl", "roomId"}) (void)reader.optionalText(key);
  (void)reader.optionalReal("playerNumber");
  LobbyStatusInfo info;
  info.status = reader.requiredText("status");
  info.opponentUsername = reader.optionalText("opponentUsername");
  return info;
}

Task<std::vector<LobbyInfo>> LobbyService::listLobbies() {
  const HttpResponse response = co_await _auth.authenticatedGet(kLobbiesPath);
  // Any code but 200 counts as a failure, including other success codes such as 204. Listing and
  // polling report only the code, whereas hosting and joining take their message from the reply
  // through _parseError.
  if (response.statusCode != 200) {
    throw OnlineServiceError(fmt::format("Failed to list lobbies ({})", response.statusCode));
  }
  const Json list = parseJson(response.body);
  if (!list.is_array()) throw JsonTypeError("lobby list", "", "list", jsonKindName(list));
  std::vector<LobbyInfo> lobbies;
  lobbies.reserve(list.size());
  // Counted by index so that an error can name the entry. If the third lobby lacks "hostElo", the
  // error is rethrown with "[2]" inside "lobby list", and no partial list is returned.
  for (std::size_t i = 0; i < list.size(); ++i) {
    try {
      lobbies.push_back(LobbyInfo::fromJson(list[i]));
    } catch (const JsonTypeError& e) {
      throw e.nestedIn("lobby list", "[" + std::to_string(i) + "]");
    }
  }
  co_return lobbies;
}

// The texts are taken by value so that the coroutine owns them; references could dangle if the
// body still runs after the caller's strings are gone.
Task<LobbyCreatedInfo> LobbyService::createLobby(std::string deckId, std::string lobbyName) {
  log::info("[Lobby] Creating lobby \"{}\" with deck {}", lobbyName, deckId);
  Json body = Json::object();
  body["deckId"] = deckId;
  body["lobbyName"] = lobbyName;
  const HttpResponse response = co_await _auth.authenticatedPost(kLobbiesPath, body);
  if (response.statusCode != 200) {
    const auto message = _parseError(response);
    log::warning("[Lobby] Create failed: {}", message);
    throw OnlineServiceError(message);
  }
  auto created = LobbyCreatedInfo::fromJson(parseJson(response.body));
  log::info("[Lobby] Created lobby {} (room: {})", created.lobbyId, created.roomId);
  co_return created;
}

Task<LobbyStatusInfo> LobbyService::getLobbyStatus(std::string lobbyId) {
  const HttpResponse response = co_await _auth.authenticatedGet(lobbyPath(lobbyId));
  if (response.statusCode != 200) {
    throw OnlineServiceError(fmt::format("Failed to get lobby status ({})", response.statusCode));
  }
  co_return LobbyStatusInfo::fromJson(parseJson(response.body));
}

Task<LobbyJoinedInfo> LobbyService::joinLobby(std::string lobbyId, std::string deckId) {
  log::info("[Lobby] Joining lobby {} with deck {}", lobbyId, deckId);
  Json body = Json::object();
  body["deckId"] = deckId;
  const HttpResponse response = co_await _auth.authenticatedPost(lobbyPath(lobbyId) + "/join", body);
  if (response.statusCode != 200) {
    const auto message = _parseError(response);
    log::warning("[Lobby] Join failed: {}", message);
    throw OnlineServiceError(message);
  }
  auto joined = LobbyJoinedInfo::fromJson(parseJson(response.body));
  log::info("[Lobby] Joined lobby, opponent: {}", joined.opponentUsername);
  co_return joined;
}

// The status code is dropped, so a lobby the server refuses to cancel ends the same way as a
// cancelled one. An exception from the request itself still reaches the caller.
Task<void> LobbyService::cancelLobby(std::string lobbyId) {
  log::info("[Lobby] Cancelling lobby {}", lobbyId);
  (void)co_await _auth.authenticatedDelete(lobbyPath(lobbyId));
}

std::string LobbyService::_parseError(const HttpResponse& response) {
  // The last argument carries the status code, for example "Unknown error (503)".
  return refusalText(response.statusCode, response.body, fmt::format("Unknown error ({})", response.statusCode));
}

}  // namespace zv
