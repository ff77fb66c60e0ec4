#pragma once

#include <memory>
#include <string>

#include "core/async/scheduler.h"
#include "core/async/task.h"
#include "online/networked_match.h"
#include "services/auth_service.h"

namespace zv {

class GameConnection;
class WebSocketClient;

// The match screen's inputs for the seat of a running match that the account service reported,
// over the connection that took it again: the player's side and the opponent's name as the
// service knows them. The server's replay restores everything else.
std::shared_ptr<NetworkedMatchInputs> rejoinedMatchInputs(const ActiveGameInfo& game, std::string playerName,
                                                          std::unique_ptr<GameConnection> connection);

// Takes the seat `game` names again with its fresh token: the inputs of the rejoined match. Raises
// as joinOnlineRoom does, with "Server rejected reconnection" for a refusal; a game without a token
// is refused at once.
Task<std::shared_ptr<NetworkedMatchInputs>> rejoinOnlineMatch(Scheduler& scheduler, WebSocketClient& webSockets,
                                                              ActiveGameInfo game, std::string playerName,
                                                              std::string logTag);

}  // namespace zv
