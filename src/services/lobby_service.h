#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/async/task.h"
#include "core/json/json.h"
#include "core/platform/http_client.h"
#include "services/auth_service.h"
#include "services/online_api.h"

namespace zv {

// One open lobby of the lobby list.
struct LobbyInfo {
  std::string lobbyId;
  std::string hostUsername;
  int hostElo = 0;
  std::string lobbyName;
  std::int64_t createdAt = 0;  // microseconds since the Unix epoch

  bool operator==(const LobbyInfo&) const = default;

  // Throws JsonTypeError for a missing or mistyped member, and for a "createdAt" that is no ISO
  // 8601 date and time.
  static LobbyInfo fromJson(const Json& object);
};

// What the host needs to reach the game server once a lobby is made.
struct LobbyCreatedInfo {
  std::string lobbyId;
  std::string roomId;
  std::string gameToken;
  std::string gameServerUrl;
  int playerNumber = 0;

  static LobbyCreatedInfo fromJson(const Json& object);
};

// What a guest needs to reach the game server after joining; "lobbyId" must be a text although it
// is not kept.
struct LobbyJoinedInfo : GameSeat {
  static LobbyJoinedInfo fromJson(const Json& object);
};

// The state of the hosted lobby; the host screen acts on "in_game" (a guest joined) and "closed".
// The reply's other members are checked for their kind but not kept.
struct LobbyStatusInfo {
  std::string status;
  std::optional<std::string> opponentUsername;

  static LobbyStatusInfo fromJson(const Json& object);
};

// The lobby calls of the online account service: list, host, poll, join and cancel, with the login
// of the shared account service. It keeps no state and catches nothing: every failure reaches the
// caller with a text to show.
class LobbyService {
 public:
  explicit LobbyService(AuthService& auth) : _auth(auth) {}

  Task<std::vector<LobbyInfo>> listLobbies();
  Task<LobbyCreatedInfo> createLobby(std::string deckId, std::string lobbyName);
  Task<LobbyStatusInfo> getLobbyStatus(std::string lobbyId);
  Task<LobbyJoinedInfo> joinLobby(std::string lobbyId, std::string deckId);
  // Completes once the server answered, whatever it answered.
  Task<void> cancelLobby(std::string lobbyId);

 private:
  // The message of a refused host or join request.
  static std::string _parseError(const HttpResponse& response);

  AuthService& _auth;
};

}  // namespace zv
