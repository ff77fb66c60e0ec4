#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "core/async/scheduler.h"
#include "core/async/task.h"
#include "game/network/game_message.h"
#include "services/matchmaking_service.h"

namespace zv {

class GameConnection;
class WebSocketClient;

// The version an online seat announces in its join_request.
inline constexpr std::string_view kOnlineGameVersion = "1.0.0";
// How long a seat waits for the game server to accept it into the room.
inline constexpr std::int64_t kOnlineJoinAnswerMs = 10'000;

namespace online_join_texts {
inline constexpr std::string_view kConnectFailed = "Failed to connect to game server";
inline constexpr std::string_view kServerRejected = "Server rejected the connection";
inline constexpr std::string_view kHostRejected = "Game server rejected the connection";
}  // namespace online_join_texts

// A failure an online screen raises itself, read as the services' failures read.
class OnlineJoinError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// How a failure reads on the online screens: "Exception: " and its message.
std::string onlineFailureText(const std::exception& error);
// How a failure reads to the player: a link to the account service at `serviceAddress` or to the
// game server that could not be made is a sentence naming the address; a failure the service
// reported reads as onlineFailureText.
std::string playerFailureText(const std::exception& error, std::string_view serviceAddress);
// Whether playerFailureText reads it as a link that could not be made.
bool isUnreachable(const std::exception& error);

// The game server could not be reached at all; its text is the sentence the player reads.
class GameServerUnreachable : public OnlineJoinError {
 public:
  using OnlineJoinError::OnlineJoinError;
};

// A seat the account service handed out: where the game server is and how to take the seat.
struct OnlineRoomJoin {
  std::string serverUrl;
  std::string playerName;
  std::string gameToken;
  std::string roomId;
  // The log tag of the screen that joins, "[Matchmaking]" say.
  std::string logTag;
  // What a refusal or a silent server raises.
  std::string_view rejectedText = online_join_texts::kServerRejected;
};

// The first answer of the game server to a join_request: true for join_accepted, false for
// join_rejected (each logged under `logTag`), none for anything else.
std::optional<bool> onlineJoinAnswer(const GameMessage& message, std::string_view logTag);

// Connects with automatic reconnection, sends the join_request and waits up to 10 s for its answer:
// the connection accepted into the room, its message handler cleared. A connection that failed is
// disconnected and GameServerUnreachable raised naming the address; one that was refused or heard
// nothing is disconnected and an OnlineJoinError raised with the join's `rejectedText`.
Task<std::unique_ptr<GameConnection>> joinOnlineRoom(Scheduler& scheduler, WebSocketClient& webSockets,
                                                     OnlineRoomJoin join);

// The matchmaking screen's status line for a status; an error reads the service's text.
std::string matchmakingStatusText(MatchmakingStatus status, const std::optional<std::string>& serviceError);

// The name a lobby's host joins the game server with: the user name, "Host" without one.
std::string lobbyHostPlayerName(const std::optional<std::string>& username);

// How long ago a lobby was opened, in whole seconds under a minute, whole minutes under an hour,
// else whole hours (two days read "48h ago"). Both points in microseconds since the Unix epoch.
std::string lobbyTimeAgo(std::int64_t createdAtMicros, std::int64_t nowMicros);

// The lobby status the host screen acts on.
namespace lobby_statuses {
inline constexpr std::string_view kInGame = "in_game";
inline constexpr std::string_view kClosed = "closed";
}  // namespace lobby_statuses

// "Opponent found: <name>!", "Unknown" without a name.
std::string lobbyOpponentFoundText(const std::optional<std::string>& opponent);

}  // namespace zv
