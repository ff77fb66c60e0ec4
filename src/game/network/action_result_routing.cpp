#include "game/network/action_result_routing.h"

#include <string>

#include "core/log/log.h"

namespace zv {
namespace {

std::string reasonText(const ActionResultMessage& result) { return result.reason.value_or("null"); }

void receiveOnLanClient(const ActionResultMessage& result) {
  if (result.isInvalid()) log::info("[LanClient] Action rejected by host: {} — {}", result.action, reasonText(result));
}

void receiveOnline(const ActionResultMessage& result, const OnlineClientResults& online) {
  if (result.player == playerNumber(online.localSide)) {
    if (result.isInvalid()) {
      log::info("[Online] Action rejected by server: {} — {}", result.action, reasonText(result));
    } else {
      log::info("[Online] Own action confirmed: {}", result.action);
    }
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

void receiveActionResult(const ActionResultMessage& result, const ActionResultReceiver& receiver) {
  if (std::holds_alternative<LanClientResults>(receiver)) {
    receiveOnLanClient(result);
  } else {
    receiveOnline(result, std::get<OnlineClientResults>(receiver));
  }
}

}  // namespace zv
