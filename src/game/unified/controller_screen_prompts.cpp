/*
 * Answers two questions for the screen: which effects the person at this machine can respond with
 * now, and whether the standby phase is held open for them. Both give an empty list or false when
 * the controller is disposed or a manager they need is absent. Both also require that a person
 * plays the side here and that the screen is not just watching.
 */
#include "game/chain/response_manager.h"
#include "game/game_state.h"
#include "game/orchestration/turn_manager.h"
#include "game/unified/unified_game_controller.h"

namespace zv {

namespace {

// A person plays the side at this machine, and the screen does not only watch.
bool promptsSideAtScreen(const UnifiedGameController& controller, Player side) {
  if (controller.config.isNonLocalTurn(side)) return false;
  // Without a state object there is no spectator flag to read, so the side counts as prompted.
  return controller.state == nullptr || !controller.state->spectatorMode;
}

}  // namespace

std::vector<ActivatableEffectRef> UnifiedGameController::localResponseOffers() const {
  if (isDisposed || gameManager == nullptr || gameManager->responseManager == nullptr) return {};
  // A networked match passes every window (see the turn loop's wiring).
  if (config.isNetworked()) return {};
  const std::shared_ptr<ResponseWindow>& window = gameManager->responseManager->activeWindow();
  if (window == nullptr) return {};
  const Player side = localPlayer();
  if (window->priorityPlayer != side || !promptsSideAtScreen(*this, side)) return {};
  return gameManager->responseManager->usableOffers(side);
}

bool UnifiedGameController::isWaitingOnLocalStandby() const {
  if (isDisposed || gameManager == nullptr || gameManager->turnManager == nullptr) return false;
  const GameState* match = gameManager->gameState.get();
  if (match == nullptr || match->phase != GamePhase::standbyPhase) return false;
  const TurnManager& turns = *gameManager->turnManager;
  // An absent or already completed completer means nothing is being waited for.
  if (!turns.phaseEndCompleter.has_value() || turns.phaseEndCompleter->isCompleted()) return false;
  return match->currentPlayer == localPlayer() && promptsSideAtScreen(*this, match->currentPlayer);
}

}  // namespace zv
