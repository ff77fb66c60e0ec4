#pragma once

#include <cstddef>
#include <deque>
#include <functional>
#include <optional>
#include <variant>

#include "game/core/models/game_enums.h"
#include "game/network/game_action_message.h"

namespace zv {

// A LAN client: the host's results only report refusals of this side's actions.
struct LanClientResults {};

// The actions an online client sent to the game server and has had no result for yet, oldest
// first. The server answers a seat's actions in the order it took them, and may also act for a seat
// itself: a battle unit whose seat stays silent past the time limit waits ("skip_battle" with the
// unit's id). A result of this side that answers none of the sent actions is such an action.
//
//   SentActions sent;
//   sent.record(action);              // as the action leaves
//   receiveActionResult(result, OnlineClientResults{.sentActions = &sent, ...});
class SentActions {
 public:
  void record(const GameActionMessage& action) { _actions.push_back(action); }
  // Takes the oldest sent action that the result answers: the same name and, when both name a
  // unit, the same unit. Older ones it passes over never reached the server (sent while the link was
  // down) and are dropped. The action it answers, none when it answers none.
  std::optional<GameActionMessage> settle(const ActionResultMessage& result);
  std::size_t size() const { return _actions.size(); }

 private:
  std::deque<GameActionMessage> _actions;
};

// An online client: the game server confirms or refuses this side's actions and relays the
// opponent's accepted ones, which reach this machine only this way.
struct OnlineClientResults {
  Player localSide = Player::player1;
  // Applies an opponent action locally, in arrival order: the remote player controller with its
  // results suppressed. May be empty while the match is not set up; the action is then logged and lost.
  std::function<void(const GameActionMessage&)> applyOpponentAction;
  // This side's actions awaiting their results; the owner records each one it sends and keeps it
  // for the match. Without it every result of this side counts as the answer to one it sent.
  SentActions* sentActions = nullptr;
  // Applies locally an action the server took for this side: the local side's battle unit the
  // server let wait ends its turn here too, as if the player had let it wait, and nothing is sent.
  std::function<void(const GameActionMessage&)> applyOwnAction;
  // Told of each sent action the server accepted, as it was sent (its fingerprint included).
  std::function<void(const GameActionMessage&)> ownActionAccepted;
};

using ActionResultReceiver = std::variant<LanClientResults, OnlineClientResults>;

// How a client treats an incoming action_result. The networked match screen calls it for every one.
// - LAN client: an "invalid" result is logged as "[LanClient] Action rejected by host: <action> —
//   <reason>"; nothing else happens.
// - Online, this side's action: logged as rejected ("[Online] Action rejected by server: ...") or
//   confirmed ("[Online] Own action confirmed: <action>"); nothing is undone or applied. A "success"
//   that answers none of the sent actions is one the server took for this side: logged as "[Online]
//   Server acted for this side: <action>" and handed to applyOwnAction.
// - Online, the opponent's action: turned back into an action (GameActionMessage::fromActionResult) and
//   handed to applyOpponentAction. One marked "invalid" never happened on the server, so it is logged
//   and not applied; a result naming neither side is logged and dropped.
void receiveActionResult(const ActionResultMessage& result, const ActionResultReceiver& receiver);

}  // namespace zv
