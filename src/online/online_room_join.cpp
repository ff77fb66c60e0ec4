/*
 * Joins a room on the game server and words the states and failures around it. The join is a
 * coroutine: it opens a connection, installs an answer handler, sends the request and waits a
 * limited time for acceptance or rejection. On success the caller receives ownership of the open
 * connection; otherwise it is disconnected and an exception is thrown, which the text functions
 * here turn into a message. The remaining functions format queue and lobby lines.
 */
#include "online/online_room_join.h"

#include <fmt/format.h>

#include <utility>

#include "core/async/completer.h"
#include "core/async/wait.h"
#include "core/log/log.h"
#include "game/network/game_connection.h"
#include "game/network/setup_messages.h"
#include "services/online_api.h"

namespace zv {

std::string onlineFailureText(const std::exception& error) { return std::string("Exception: ") + error.what(); }

// Two kinds of failure count: a transport error, and the exception joinOnlineRoom throws when the
// connection does not open.
bool isUnreachable(const std::exception& error) {
  return isTransportFailure(error) || dynamic_cast<const GameServerUnreachable*>(&error) != nullptr;
}

std::string playerFailureText(const std::exception& error, std::string_view serviceAddress) {
  // Tested first because this exception already carries the finished text with the game server's
  // address; the next branch names the online service instead.
  if (dynamic_cast<const GameServerUnreachable*>(&error) != nullptr) return error.what();
  if (isTransportFailure(error)) return unreachableText(kOnlineServiceName, serviceAddress);
  return onlineFailureText(error);
}

// Three outcomes: true for accepted, false for rejected, and none for any other message, which
// leaves the caller waiting.
std::optional<bool> onlineJoinAnswer(const GameMessage& message, std::string_view logTag) {
  if (const auto* accepted = message.as<JoinAccepted>(); accepted != nullptr) {
    log::info("{} Joined room {} as Player {}", logTag, accepted->roomId, accepted->playerNumber);
    return true;
  }
  if (const auto* rejected = message.as<JoinRejected>(); rejected != nullptr) {
    log::info("{} Join rejected: {}", logTag, rejected->reason);
    return false;
  }
  return std::nullopt;
}

// `join` is taken by value so that its strings live in the coroutine across suspensions. The
// scheduler and socket client are references and must outlive the task.
Task<std::unique_ptr<GameConnection>> joinOnlineRoom(Scheduler& scheduler, WebSocketClient& webSockets,
                                                     OnlineRoomJoin join) {
  auto connection = std::make_unique<GameConnection>(scheduler, webSockets);
  Task<bool> opening = connection->connect(join.serverUrl, ConnectOptions{.autoReconnect = true});
  const bool opened = co_await std::move(opening);
  if (!opened) {
    // Also stops the attempts the automatic reconnection would still make.
    connection->disconnect();
    throw GameServerUnreachable(unreachableText(kGameServerName, join.serverUrl));
  }
  // The answer handler is in place before the request leaves, so no answer can pass it by.
  Completer<bool> answer;
  const std::string tag = join.logTag;
  // The handler holds its own copies of the completer and tag, and completing its copy must
  // resolve the future taken from `answer` below. Only the first verdict counts; later messages
  // are dropped by the isCompleted test.
  connection->onMessage = [answer, tag](const MessagePtr& message) mutable {
    if (!message || answer.isCompleted()) return;
    if (const std::optional<bool> verdict = onlineJoinAnswer(*message, tag)) answer.complete(*verdict);
  };
  connection->send(JoinRequest({.playerName = join.playerName,
                                .version = std::string(kOnlineGameVersion),
                                .token = join.gameToken,
                                .roomId = join.roomId}));
  Future<bool> answered = answer.future();
  Task<bool> waiting = waitWithTimeout(scheduler, answered, kOnlineJoinAnswerMs);
  const bool inTime = co_await std::move(waiting);
  // The handler is removed on every outcome, so the caller gets a connection with no leftover
  // handler and can install its own.
  connection->onMessage = {};
  // The timeout is tested first because the answer has a value only once it was completed. A
  // timeout and a rejection end in the same error text.
  if (!inTime || !answered.value()) {
    connection->disconnect();
    throw OnlineJoinError(std::string(join.rejectedText));
  }
  co_return connection;
}

std::string matchmakingStatusText(MatchmakingStatus status, const std::optional<std::string>& serviceError) {
  switch (status) {
    case MatchmakingStatus::idle:
      return "Not in queue";
    case MatchmakingStatus::joining:
      return "Joining queue...";
    case MatchmakingStatus::searching:
      return "Searching for opponent...";
    case MatchmakingStatus::matched:
      return "Opponent found!";
    case MatchmakingStatus::error:
      // Leaves the switch for the shared return below, where the service's own message is
      // preferred over the general one.
      break;
  }
  return serviceError.value_or("An error occurred");
}

std::string lobbyHostPlayerName(const std::optional<std::string>& username) {
  return username && !username->empty() ? *username : std::string("Host");
}

// Whole units are cut off, not rounded: 59 s stays "59s ago", 90 s gives "1m ago", and 7199 s is
// 119 minutes, so it reads "1h ago".
std::string lobbyTimeAgo(std::int64_t createdAtMicros, std::int64_t nowMicros) {
  const std::int64_t elapsed = nowMicros - createdAtMicros;
  const std::int64_t seconds = elapsed / 1'000'000;
  if (seconds < 60) return fmt::format("{}s ago", seconds);
  const std::int64_t minutes = elapsed / 60'000'000;
  if (minutes > 59) return fmt::format("{}h ago", elapsed / 3'600'000'000LL);
  return fmt::format("{}m ago", minutes);
}

std::string lobbyOpponentFoundText(const std::optional<std::string>& opponent) {
  return "Opponent found: " + opponent.value_or("Unknown") + "!";
}

}  // namespace zv
