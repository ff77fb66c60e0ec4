#include "game/orchestration/battle_action_executor.h"

#include <fmt/format.h>

namespace zv {

BattleActionExecutor::BattleActionExecutor(GameState& gameState, TurnManager& turnManager,
                                           HitsplatController* hitsplatController, VfxController* vfxController,
                                           MatchAnimator* animationHelper, BerserkSystem& berserkSystem,
                                           EndOfBattlePhaseSystem& endOfBattlePhaseSystem)
    : gameState(gameState),
      turnManager(turnManager),
      hitsplatController(hitsplatController),
      vfxController(vfxController),
      animationHelper(animationHelper),
      berserkSystem(berserkSystem),
      endOfBattlePhaseSystem(endOfBattlePhaseSystem) {
  // The lookup's found and missing lines go where the executor's own lines go.
  _tokenCards.onLog = [this](const std::string& line) { _log(line); };
}

void BattleActionExecutor::registerTokenCards(const std::vector<CardRef>& cards) {
  for (const CardRef& card : cards) {
    if (!card || !card->isToken()) continue;
    _log(fmt::format("[BattleActionExecutor] Registered token: {}", card->id));
    _tokenCards.add(card);
  }
}

CardRef BattleActionExecutor::_getTokenCard(const std::string& tokenId) const {
  return _tokenCards.getTokenCard(tokenId);
}

void BattleActionExecutor::_log(const std::string& line) const {
  if (onLog) onLog(line);
}

}  // namespace zv
