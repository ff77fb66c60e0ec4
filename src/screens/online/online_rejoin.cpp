/*
 * Turns a running match into the inputs for a networked match screen. The coroutine joins the
 * match's room with its game token and waits for the connection. It then passes that connection to
 * the plain function, which bundles it with the online mode's config and marks the result as a
 * rejoin.
 */
#include "screens/online/online_rejoin.h"

#include <utility>

#include "game/network/game_connection.h"
#include "game/unified/game_mode_config.h"
#include "online/online_hub_rules.h"
#include "online/online_room_join.h"

namespace zv {

std::shared_ptr<NetworkedMatchInputs> rejoinedMatchInputs(const ActiveGameInfo& game, std::string playerName,
                                                          std::unique_ptr<GameConnection> connection) {
  auto inputs = std::make_shared<NetworkedMatchInputs>();
  // Only player number 2 takes the second seat; any other number falls back to player1.
  inputs->config = game_modes::online(std::move(playerName), game.playerNumber == 2 ? Player::player2 : Player::player1,
                                      game.gameServerUrl, game.opponentUsername);
  inputs->connection = std::move(connection);
  inputs->rejoin = true;
  return inputs;
}

Task<std::shared_ptr<NetworkedMatchInputs>> rejoinOnlineMatch(Scheduler& scheduler, WebSocketClient& webSockets,
                                                              ActiveGameInfo game, std::string playerName,
                                                              std::string logTag) {
  // Checked before the join starts, because the token is dereferenced below.
  if (!game.gameToken) throw OnlineJoinError(std::string(online_hub_texts::kRejoinRefused));
  // The name is not moved here, as it is needed again after the wait.
  Task<std::unique_ptr<GameConnection>> joining =
      joinOnlineRoom(scheduler, webSockets,
                     OnlineRoomJoin{.serverUrl = game.gameServerUrl,
                                    .playerName = playerName,
                                    .gameToken = *game.gameToken,
                                    .roomId = game.roomId,
                                    .logTag = std::move(logTag),
                                    .rejectedText = online_hub_texts::kRejoinRefused});
  std::unique_ptr<GameConnection> connection = co_await std::move(joining);
  co_return rejoinedMatchInputs(game, std::move(playerName), std::move(connection));
}

}  // namespace zv
