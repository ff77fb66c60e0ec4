// The person's side of the shared battle phase: a unit's battle turn begins, and the popup's wait
// button, attack-type menu, battle ability button and variable-cost popup end it.

#include "game/unified/unified_game_controller.h"

#include <string_view>
#include <utility>

#include <fmt/format.h>

#include "game/core/systems/battle_ability_system.h"
#include "game/game_state.h"
#include "game/network/battle_turn_clock.h"
#include "game/network/game_action_message.h"
#include "game/orchestration/turn_manager.h"

namespace zv {
namespace {

// Carries a unit's battle turn from the moment it is handed over until a wait, a timeout or a
// battle ability ends it. The turn's unit is kept both here and in `state`, and later handlers
// compare against it so that a late tap or timer cannot act for another unit. An ability is either
// used at once or leaves its choice in `state`, where a variable-cost one first gets its amount
// and an aimed one is finished by `executeBattleAbility`. Each ending goes out through
// `broadcastLocalAction` and closes the turn's view; in a networked match a clock can also force
// the wait.
constexpr std::string_view kBattlePhaseTag = "[UnifiedGameController]";
constexpr std::string_view kBattlePhaseDiscardCost = "discard_card";

}  // namespace

// An ownerless unit is nobody's to play, and this test must come before the owner is dereferenced.
bool UnifiedGameController::_isHumanUnit(const UnitOnBoard& unit) const {
  if (!unit.owner) return false;
  const bool human = *unit.owner == Player::player1 ? config.player1IsHuman : config.player2IsHuman;
  // A networked peer's side is "human" in the configuration but is not played here.
  return human && !config.isNonLocalTurn(*unit.owner);
}

// Ends the turn after an ability has succeeded; a wait or a timeout goes through
// `skipBattleAction` instead. Callers broadcast the ability before coming here.
void UnifiedGameController::_endBattleUnitTurn() {
  gameManager->completeBattleAction();
  _closeBattleTurnView();
}

// Both copies of the turn's unit are cleared together, or the controller and the screen would
// disagree on whose turn it is. Nothing is notified here, so the caller must do it.
void UnifiedGameController::_closeBattleTurnView() {
  state->clearSelection(true);
  battleTurnUnit = nullptr;
  state->battleTurnUnit = nullptr;
  selectedElementRect.reset();
}

void UnifiedGameController::handleBattlePhaseUnitTurn(const UnitRef& unit) {
  if (isDisposed || !unit) return;
  // The previous unit's clock and a pending retry of its run-out are stopped before the new unit
  // is recorded, so neither runs on into this turn.
  _battleClock.stop();
  _battleClockRetry.cancel();
  battleTurnUnit = unit;
  state->battleTurnUnit = unit;
  const bool human = _isHumanUnit(*unit);
  if (human) {
    // An empty rectangle means "not reported yet", which the after-frame check below relies on;
    // the last unit's rectangle would put the popup in the wrong place.
    selectedElementRect.reset();
    state->selectUnit(unit, false);
  } else {
    // With no vision player every unit's card is shown; otherwise only that of a unit on a cell
    // the viewer sees, so a hidden unit is not given away.
    const std::optional<Player> viewer = state->visionPlayer();
    if (!viewer || gameManager->gameState->isVisibleTo(unit->position, *viewer)) {
      const std::string ownerName = unit->owner ? gameManager->getPlayerName(*unit->owner) : std::string("Neutral");
      state->setViewingCard(unit->card, ownerName);
    }
  }
  notifyListeners();
  if (!human) return;
  // The popup needs the unit's rectangle, which the board reports after drawing it.
  runAfterFrame([this, alive = _alive, unit] {
    // The captured flag is tested first because `isDisposed` is read through `this`, which may be
    // gone when the frame ends.
    if (!*alive || isDisposed) return;
    // A second notification is needed only while the rectangle is still missing and the same unit
    // is still selected.
    if (!selectedElementRect && state->selectedUnit() == unit) notifyListeners();
  });
}

// The clock starts only in a networked match, and only when the engine's current unit is the one
// on view and belongs to the person at this machine.
void UnifiedGameController::handleWaitingForBattleAction() {
  const UnitRef& unit = gameManager->turnManager->currentBattleUnit;
  if (isDisposed || !config.isNetworked() || !unit || unit != battleTurnUnit || unit->owner != config.localPlayer ||
      !_isHumanUnit(*unit))
    return;
  _battleClock.onShownChange = [this] {
    if (!isDisposed) notifyListeners();
  };
  _battleClock.onRunOut = [this] { _onBattleClockRunOut(); };
  _battleClock.start(unit);
}

std::optional<int> UnifiedGameController::battleTurnSecondsLeft() const {
  // A clock that still belongs to another unit gives no number, so old seconds do not show on a
  // new turn.
  if (!battleTurnUnit || _battleClock.unit() != battleTurnUnit) return std::nullopt;
  return _battleClock.shownSecondsLeft();
}

void UnifiedGameController::_onBattleClockRunOut() {
  const UnitRef unit = _battleClock.unit();
  const TurnManager& turns = *gameManager->turnManager;
  // Everything is tested again because a retry can fire after the turn has moved on; it then
  // returns without skipping the next unit.
  if (isDisposed || !unit || unit != battleTurnUnit || turns.currentBattleUnit != unit ||
      !turns.isWaitingForBattleAction)
    return;
  // A walk, an attack or an ability already chosen goes to its end first (the other machine has
  // heard of it); a rejoined seat's own results are still being replayed; a paused match (an online
  // one whose link is down) lets the server's clock decide meanwhile.
  if (_battleActionsRunning > 0 || isAnyAnimationActive() || ownReplay || isPaused) {
    // Each retry passes through all the checks above. If the running action ends the turn
    // meanwhile, the next call finds another unit or no wait and does nothing.
    _battleClockRetry = Timer::oneShot(_scheduler, kAnimationPollMs, [this] { _onBattleClockRunOut(); });
    return;
  }
  _log().info(fmt::format("{} {} ran out of time: it waits", kBattlePhaseTag, unit->card->name));
  // Unlike the wait button's message, this one names the unit and marks the skip as timed out.
  broadcastLocalAction(GameActionMessage({.action = "skip_battle", .unitId = unit->instanceId, .timedOut = true}));
  logBattleTurnTimedOut(*gameManager->gameState, *unit);
  _battleClock.stop();
  gameManager->skipBattleAction();
  _closeBattleTurnView();
  notifyListeners();
}

void UnifiedGameController::onWaitBattleAction() {
  // Once the turn's view is closed `battleTurnUnit` is null, so a second press neither broadcasts
  // nor skips again.
  if (isDisposed || announcingPhase || showActivationOverlay || !battleTurnUnit) return;
  broadcastLocalAction(GameActionMessage({.action = "skip_battle"}));
  gameManager->skipBattleAction();
  _closeBattleTurnView();
  notifyListeners();
}

// Only the choice is recorded: no attack starts here and the battle turn stays open.
void UnifiedGameController::onAttackTypeSelected(std::string manifest) {
  if (isDisposed) return;
  state->selectAttackType(std::move(manifest));
  notifyListeners();
}

// Only a self-only ability is used inside this call. The other kinds store what they need in
// `state` and return, to be finished by `onAbilityCostSelected` or `executeBattleAbility`. A
// refusal goes to `onError` and leaves the turn open.
Task<void> UnifiedGameController::onUseBattleAbility(UnitRef unit) {
  if (isDisposed || announcingPhase || !unit) co_return;
  const auto message = [this](const std::string& text) {
    if (onError) onError(text);
  };
  if (unit != battleTurnUnit) {
    message("Not this unit's turn");
    co_return;
  }
  const BattleAbilityCheckResult check = gameManager->canUseBattleAbility(unit);
  if (!check.canUse) {
    message(check.reason.value_or("Cannot use battle ability"));
    co_return;
  }
  const std::optional<BattleAbility> ability = gameManager->getUnitBattleAbility(unit);
  if (!ability) {
    message("Unit has no battle ability");
    co_return;
  }
  // Tested before any targeting, because the amount must be known first. The unit is stored since
  // the popup hands back nothing but a number.
  if (ability->isVariableCost) {
    state->abilityCostSelectionOpen = true;
    state->battleAbilityUnit = unit;
    _log().info(fmt::format("{} Variable-cost ability - showing cost selection popup", kBattlePhaseTag));
    notifyListeners();
    co_return;
  }
  if (ability->requiresTargeting()) {
    std::vector<UnitRef> targets = gameManager->getBattleAbilityTargets(unit);
    if (targets.empty()) {
      message("No valid targets in range");
      co_return;
    }
    // Counted before the list is moved away, as the log line below still needs the number.
    const std::size_t count = targets.size();
    state->startBattleAbilityUnitTargeting(unit, std::move(targets));
    _log().info(fmt::format("{} Battle ability unit targeting started - {} valid targets", kBattlePhaseTag, count));
    notifyListeners();
    co_return;
  }
  // Aimed at cells: the offered ones, or the refusal when there are none.
  const auto aimAtCells = [&](std::vector<Position> cells, const char* refusal, const char* startedLine) {
    if (cells.empty()) return message(refusal);
    const std::size_t count = cells.size();
    state->startBattleAbilityTargeting(unit, std::move(cells));
    // The format text arrives as a parameter, so it is not checked at compile time; each one
    // passed in must take the tag and then the count.
    _log().info(fmt::format(fmt::runtime(startedLine), kBattlePhaseTag, count));
    notifyListeners();
  };
  // Direction is tested before placement, so an ability that asks for both is offered its line
  // cells.
  if (ability->requiresDirectionSelection()) {
    aimAtCells(gameManager->getBattleAbilityLinePositions(unit), "No valid directions for ability",
               "{} Line AOE direction targeting started - {} tiles");
    co_return;
  }
  if (ability->requiresPlacement()) {
    aimAtCells(gameManager->getBattleAbilityPlacements(unit), "No valid placement positions",
               "{} Battle ability tile targeting started - {} valid positions");
    co_return;
  }
  // Self-only: it acts on the unit at once.
  const BattleActionRun running(_battleActionsRunning);
  // `running` lives across the wait below, so a clock that runs out meanwhile retries instead of
  // skipping the unit in the middle of its ability.
  auto use = gameManager->useBattleAbility(unit, nullptr, std::nullopt);
  const std::optional<std::string> error = co_await std::move(use);
  if (isDisposed) co_return;
  // A failed use is neither broadcast nor ends the turn: the other machine hears only of abilities
  // that succeeded here.
  if (error) {
    message(*error);
    notifyListeners();
    co_return;
  }
  broadcastLocalAction(GameActionMessage({.action = "battle_ability", .unitId = unit->instanceId}));
  _endBattleUnitTurn();
  _log().info(fmt::format("{} Self-only battle ability executed successfully", kBattlePhaseTag));
  notifyListeners();
}

Task<void> UnifiedGameController::onAbilityCostSelected(int flow) {
  if (isDisposed) co_return;
  state->abilityCostSelectionOpen = false;
  state->chosenCostAmount = flow;
  // Held as a copy, because `dropCost` clears the field in `state` while the unit is still needed
  // for the use and the message.
  const UnitRef unit = state->battleAbilityUnit;
  const std::optional<BattleAbility> ability = unit ? gameManager->getUnitBattleAbility(unit) : std::nullopt;
  if (!unit || !ability) {
    notifyListeners();
    co_return;
  }
  const auto message = [this](const std::string& text) {
    if (onError) onError(text);
  };
  // Amount and unit are dropped together, so a cost chosen for this use is not left behind for a
  // later one.
  const auto dropCost = [this] {
    state->chosenCostAmount.reset();
    state->battleAbilityUnit = nullptr;
  };
  if (ability->requiresTargeting()) {
    std::vector<UnitRef> targets = gameManager->getBattleAbilityTargets(unit);
    if (targets.empty()) {
      message("No valid targets in range");
      dropCost();
    } else {
      const std::size_t count = targets.size();
      state->startBattleAbilityUnitTargeting(unit, std::move(targets));
      _log().info(
          fmt::format("{} Variable-cost ability ({} Flow) - targeting {} valid targets", kBattlePhaseTag, flow, count));
    }
    notifyListeners();
    co_return;
  }
  // Any other ability goes through its own targeting after the cost, the amount kept for the use.
  if (ability->requiresDirectionSelection() || ability->requiresPlacement()) {
    std::vector<Position> cells = ability->requiresDirectionSelection()
                                      ? gameManager->getBattleAbilityLinePositions(unit)
                                      : gameManager->getBattleAbilityPlacements(unit);
    if (cells.empty()) {
      message(ability->requiresDirectionSelection() ? "No valid directions for ability"
                                                    : "No valid placement positions");
      dropCost();
    } else {
      state->startBattleAbilityTargeting(unit, std::move(cells));
    }
    notifyListeners();
    co_return;
  }
  // Self-only: used at once, with the chosen amount.
  dropCost();
  notifyListeners();
  const BattleActionRun running(_battleActionsRunning);
  // `dropCost` has already cleared the stored amount, so the parameter itself is passed on.
  auto use = gameManager->useBattleAbility(unit, nullptr, std::nullopt, flow);
  const std::optional<std::string> error = co_await std::move(use);
  if (isDisposed) co_return;
  if (error) {
    message(*error);
    notifyListeners();
    co_return;
  }
  // The amount travels in `cardIndex`: a choice of 3 Flow is sent as `cardIndex` 3.
  broadcastLocalAction(GameActionMessage({.action = "battle_ability", .cardIndex = flow, .unitId = unit->instanceId}));
  _endBattleUnitTurn();
  _log().info(fmt::format("{} Self-only battle ability executed successfully", kBattlePhaseTag));
  notifyListeners();
}

// Drops the pending ability but leaves `battleTurnUnit` alone, so the person can still wait,
// attack or open the ability again.
void UnifiedGameController::onAbilityCostCancelled() {
  if (isDisposed) return;
  state->abilityCostSelectionOpen = false;
  state->chosenCostAmount.reset();
  state->battleAbilityUnit = nullptr;
  notifyListeners();
}

// Finishes an aimed ability with the tapped cell. The unit, the kind of targeting and any chosen
// amount come from `state`, so targeting must have been started first.
Task<void> UnifiedGameController::executeBattleAbility(Position target) {
  if (isDisposed) co_return;
  const UnitRef unit = state->battleAbilityUnit;
  if (!unit) {
    state->cancelBattleAbilityTargeting();
    co_return;
  }
  const auto message = [this](const std::string& text) {
    if (onError) onError(text);
  };
  if (state->isBattleAbilityUnitTargeting) {
    // The tapped cell stands for the unit on it. An empty cell and a unit that was not offered are
    // refused alike, and targeting stays on for another tap.
    const UnitRef targetUnit = gameManager->gameState->unitAt(target);
    if (!targetUnit || !state->isValidBattleAbilityTarget(targetUnit)) {
      message("Invalid target");
      notifyListeners();
      co_return;
    }
  } else if (!state->isValidBattleAbilityPosition(target)) {
    message("Invalid position");
    notifyListeners();
    co_return;
  }
  const std::optional<BattleAbility> ability = gameManager->getUnitBattleAbility(unit);
  CardRef discard;
  // The cost is paid with the first card in hand: from A, B, C it is A. An empty hand ends the
  // targeting without using the ability.
  if (ability && ability->costType == kBattlePhaseDiscardCost && unit->owner) {
    const std::vector<CardRef>& hand = gameManager->gameState->getPlayerState(*unit->owner).hand;
    if (hand.empty()) {
      message("No cards to discard");
      state->cancelBattleAbilityTargeting();
      notifyListeners();
      co_return;
    }
    discard = hand.front();
  }
  // Copied before the targeting is cancelled, so the use does not depend on what the cancel leaves
  // in `state`.
  const std::optional<int> amount = state->chosenCostAmount;
  // The targeting ends before the wait: a tap meanwhile is an ordinary selection.
  state->cancelBattleAbilityTargeting();
  notifyListeners();
  const BattleActionRun running(_battleActionsRunning);
  auto use = gameManager->useBattleAbility(unit, discard, target, amount);
  const std::optional<std::string> error = co_await std::move(use);
  if (isDisposed) co_return;
  if (error) {
    message(*error);
    state->cancelBattleAbilityTargeting();
  } else {
    // The optional parts are filled in only when they apply: an ability aimed with 2 Flow and no
    // discard sends `cardIndex` 2 and no `cardId`.
    GameActionFields fields{.action = "battle_ability", .position = WirePosition(target), .unitId = unit->instanceId};
    if (amount) fields.cardIndex = *amount;
    if (discard) fields.cardId = discard->id;
    broadcastLocalAction(GameActionMessage(std::move(fields)));
    _endBattleUnitTurn();
    _log().info(fmt::format("{} Battle ability executed successfully at {}", kBattlePhaseTag, target.toString()));
  }
  notifyListeners();
}

}  // namespace zv
