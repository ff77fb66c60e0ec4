// The match owner's battle abilities, the automatic battle turns in the turn loop's slots, and the
// hooks of the battle phase that the match controller installs in the turn loop.
#include <fmt/format.h>

#include <exception>
#include <utility>

#include "game/orchestration/game_manager.h"

namespace zv {

namespace {

// Whether a side sees a cell now, as the battle triggers ask it.
VisibilityQuery battleHookVisibility(const GameState& state) {
  return [&state](const Position& cell, Player viewer) { return state.isVisibleTo(cell, viewer); };
}

}  // namespace

Task<std::optional<std::string>> GameManager::useBattleAbility(UnitRef unit, CardRef cardToDiscard,
                                                               std::optional<Position> targetPosition,
                                                               std::optional<int> chosenCostAmount) {
  return battleActionExecutor->useBattleAbility(std::move(unit), std::move(cardToDiscard), targetPosition,
                                                chosenCostAmount);
}

void GameManager::_installBattleActionSlots() {
  // A hook of the previous match still asleep in its pause wakes now; the new match's hooks wait
  // on their own.
  std::exchange(_battleHookPauses, std::make_unique<DelayGroup>(_scheduler))->releaseAll();
  if (_disposed) _battleHookPauses->releaseAll();
  turnManager->onBerserkAction = [this](UnitRef unit) { return _guardedBattleAction(std::move(unit), false); };
  turnManager->onAutoNovaAction = [this](UnitRef unit) { return _guardedBattleAction(std::move(unit), true); };
}

Task<void> GameManager::_guardedBattleAction(UnitRef unit, bool autoNova) {
  const std::string name = unit->card->name;
  std::exception_ptr failure;
  try {
    if (autoNova) {
      co_await battleActionExecutor->executeAutoNovaAction(unit);
    } else {
      co_await battleActionExecutor->executeBerserkAction(unit);
    }
  } catch (...) {
    failure = std::current_exception();
  }
  // A wait that the disposal ended is no failure of the action.
  if (!failure || _disposed) co_return;
  // The language keeps no trace of where the failure arose; the line says so where the trace would stand.
  _log.info(fmt::format("[GameManager] {} action failed for {}: {}\n(stack trace not recorded)",
                        autoNova ? "Auto-nova" : "Berserk", name, errorText(failure)));
}

Task<void> GameManager::processBattleTurnStartEffects(UnitRef unit) {
  GameState& state = *gameState;
  const BattleTurnTriggerResult result = battleTurnTriggerSystem->processBattleTurnStart(
      *unit, state.turnNumber, state.turnNumber, battleHookVisibility(state));
  if (!result.hasEffects()) co_return;
  for (const std::string& line : result.messages) _log.info("[GameManager] Battle turn trigger: " + line);
  const auto paused = _battleHookPauses->wait(kBattleTriggerPauseMs);
  co_await paused;
}

Task<void> GameManager::processEndOfBattlePhaseEffects() {
  co_await battleActionExecutor->processEndOfBattlePhaseEffects();
}

Task<void> GameManager::processBattlePhaseEndEffects() {
  GameState& state = *gameState;
  const BattleTurnTriggerResult result =
      battleTurnTriggerSystem->processBattlePhaseEnd(state.unitList(), battleHookVisibility(state));
  if (!result.hasEffects()) co_return;
  for (const std::string& line : result.messages) _log.info("[GameManager] Battle phase end trigger: " + line);
  const auto paused = _battleHookPauses->wait(kBattleTriggerPauseMs);
  co_await paused;
}

AuraHealResult GameManager::processAuraHeals(Player player) {
  GameState& state = *gameState;
  AuraHealResult result = auraSystem->processAuraHeals(state.getPlayerUnits(player));
  for (const auto& [instanceId, amount] : result.healedByUnitId) {
    if (amount <= 0) continue;
    const UnitRef unit = state.unitById(instanceId);
    if (!unit) continue;
    hitsplatController->addHitsplat(HitsplatEvent::healing(amount, unit->position, instanceId));
  }
  for (const std::string& line : result.messages) state.messages.push_back(line);
  return result;
}

void GameManager::processTurnStartEffects(Player player) {
  activatedAbilitySystem->resetTurnUsage();
  continuousSocketSystem->processStartOfTurnEffects(player);
  continuousSocketSystem->applyPassiveModifiers();
  gameStartExecutor->processCastleTurnStartEffects(player);
  gameStartExecutor->processUnitTurnStartEffects(player);
}

Task<void> GameManager::processEndOfTurnEffects(Player player) {
  chainController->onEndOfTurn(player);
  co_return;
}

void GameManager::wireHeadlessRuleSlots() {
  TurnManager& turns = *turnManager;
  turns.onEndOfTurn = [this](Player player) { return processEndOfTurnEffects(player); };
  turns.onBattleTurnStart = [this](UnitRef unit) { return processBattleTurnStartEffects(std::move(unit)); };
  turns.onBattlePhaseEnd = [this]() -> Task<void> {
    co_await processEndOfBattlePhaseEffects();
    co_await processBattlePhaseEndEffects();
  };
  turns.onTurnStartEffects = [this, ownerEffects = turns.onTurnStartEffects](Player player) {
    if (ownerEffects) ownerEffects(player);
    processAuraHeals(player);
  };
}

}  // namespace zv
