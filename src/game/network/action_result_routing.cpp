/*
 * Decides what a client does with each incoming action result, by its kind of match and by the
 * side the result names. Online results pass first through the list of sent actions, which tells
 * an answer to a sent action from an action the server took itself. Callbacks then carry the
 * outcome to the match, so nothing here changes game state directly.
 */
#include "game/network/action_result_routing.h"

#include <algorithm>
#include <string>

#include "core/log/log.h"

namespace zv {
namespace {

std::string reasonText(const ActionResultMessage& result) { return result.reason.value_or("null"); }

void receiveOnLanClient(const ActionResultMessage& result) {
  if (result.isInvalid()) log::info("[LanClient] Action rejected by host: {} — {}", result.action, reasonText(result));
}

void receiveOwn(const ActionResultMessage& result, const OnlineClientResults& online) {
  std::optional<GameActionMessage> sent;
  // Settling comes before the verdict is looked at, so a refused action leaves the list too and
  // cannot be matched by a later result.
  if (online.sentActions) sent = online.sentActions->settle(result);
  const bool answered = !online.sentActions || sent.has_value();
  if (result.isInvalid()) {
    log::info("[Online] Action rejected by server: {} — {}", result.action, reasonText(result));
  } else if (answered) {
    log::info("[Online] Own action confirmed: {}", result.action);
    // The sent copy is preferred because an action rebuilt from a result has no fingerprint.
    if (online.ownActionAccepted) online.ownActionAccepted(sent ? *sent : GameActionMessage::fromActionResult(result));
  } else {
    log::info("[Online] Server acted for this side: {}", result.action);
    if (online.applyOwnAction) online.applyOwnAction(GameActionMessage::fromActionResult(result));
  }
}

void receiveOnline(const ActionResultMessage& result, const OnlineClientResults& online) {
  if (result.player == playerNumber(online.localSide)) {
    receiveOwn(result, online);
    return;
  }
  if (result.player != playerNumber(opponentOf(online.localSide))) {
    log::warning("[Online] Ignoring action result for unknown player {}: {}", result.player, result.action);
    return;
  }
  if (result.isInvalid()) {
    log::warning("[Online] Opponent action rejected by server, not applied: {} — {}", result.action,
                 reasonText(result));
    return;
  }
  if (!online.applyOpponentAction) {
    log::warning("[Online] No remote player to apply opponent action: {}", result.action);
    return;
  }
  online.applyOpponentAction(GameActionMessage::fromActionResult(result));
}

}  // namespace

std::optional<GameActionMessage> SentActions::settle(const ActionResultMessage& result) {
  const auto answers = [&result](const GameActionMessage& sent) {
    return sent.action == result.action && (!sent.unitId || !result.unitId || *sent.unitId == *result.unitId);
  };
  // With move u1, attack, move u2 waiting, a result for move u2 finds the third entry and all
  // three go. A result without a unit id would match move u1.
  const auto found = std::find_if(_actions.begin(), _actions.end(), answers);
  if (found == _actions.end()) return std::nullopt;
  GameActionMessage answered = *found;
  _actions.erase(_actions.begin(), std::next(found));
  return answered;
}

void receiveActionResult(const ActionResultMessage& result, const ActionResultReceiver& receiver) {
  if (std::holds_alternative<LanClientResults>(receiver)) {
    receiveOnLanClient(result);
  } else {
    receiveOnline(result, std::get<OnlineClientResults>(receiver));
  }
}

}  // namespace zv
