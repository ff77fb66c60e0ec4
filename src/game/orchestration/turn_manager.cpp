#include "game/orchestration/turn_manager.h"

namespace zv {

TurnManager::TurnManager(ResponseManager& responseManager) : responseManager(responseManager) {
  responseManager.onWindowOpened = [this](ResponseWindow& window) { _handleResponseWindowOpened(window); };
  responseManager.onWindowClosed = [this] { _handleResponseWindowClosed(); };
  responseManager.onLog = [this](const std::string& line) {
    if (onLog) onLog(line);
  };
}

void TurnManager::setGameState(GameState* state) {
  gameState = state;
  responseManager.gameState = state;
}

void TurnManager::reset() {
  // A failed wait resumes the loop at once, which then sees these fields cleared: clear them
  // first and fail the waits from moved-out completers.
  std::optional<Completer<>> pending[] = {std::move(responseWindowCompleter), std::move(actionCompleter),
                                          std::move(phaseEndCompleter), std::move(battleActionCompleter)};
  responseWindowCompleter.reset();
  actionCompleter.reset();
  phaseEndCompleter.reset();
  battleActionCompleter.reset();
  isProcessingTurn = false;
  isWaitingForPlayerAction = false;
  isWaitingForBattleAction = false;
  currentBattleUnit = nullptr;
  battleOrder.clear();
  currentBattleIndex = 0;
  lastSunPhase.reset();
  for (auto& completer : pending) {
    if (completer && !completer->isCompleted()) completer->fail(kResetMessage);
  }
  responseManager.reset();
}

void TurnManager::_handleResponseWindowOpened(ResponseWindow& /*window*/) {
  // The loop that waits on the window arms the completer before it opens it.
}

void TurnManager::_handleResponseWindowClosed() {
  if (responseWindowCompleter && !responseWindowCompleter->isCompleted()) responseWindowCompleter->complete();
}

void TurnManager::_log(const std::string& line) const {
  if (onLog) onLog(line);
}

}  // namespace zv
