#pragma once

#include <functional>
#include <variant>

#include "game/core/models/game_enums.h"
#include "game/network/game_action_message.h"

namespace zv {

// A LAN client: the host's results only report refusals of this side's actions.
struct LanClientResults {};

// An online client: the game server confirms or refuses this side's actions and relays the
// opponent's accepted ones, which reach this machine only this way.
struct OnlineClientResults {
  Player localSide = Player::player1;
  // Applies an opponent action locally, in arrival order: the remote player controller with its
  // results suppressed. May be empty while the match is not set up; the action is then logged and lost.
  std::function<void(const GameActionMessage&)> applyOpponentAction;
};

using ActionResultReceiver = std::variant<LanClientResults, OnlineClientResults>;

// How a client treats an incoming action_result. The networked match screen calls it for every one.
// - LAN client: an "invalid" result is logged as "[LanClient] Action rejected by host: <action> —
//   <reason>"; nothing else happens.
// - Online, this side's action: logged as rejected ("[Online] Action rejected by server: ...") or
//   confirmed ("[Online] Own action confirmed: <action>"); nothing is undone or applied.
// - Online, the opponent's action: turned back into an action (GameActionMessage::fromActionResult) and
//   handed to applyOpponentAction. One marked "invalid" never happened on the server, so it is logged
//   and not applied; a result naming neither side is logged and dropped.
void receiveActionResult(const ActionResultMessage& result, const ActionResultReceiver& receiver);

}  // namespace zv
