// The person's turn-level commands: starting the turn loop, ending the turn behind what still
// shows, the mulligan, the pause, and the unit actions of the selection popup (demolish a wall,
// activated abilities, items), with the two developer commands.

#include "game/unified/unified_game_controller.h"

#include <string_view>
#include <utility>

#include <fmt/format.h>

#include "game/game_state.h"
#include "game/network/game_action_message.h"

namespace zv {
namespace {

// The tags open the log lines of this group of commands; the keyword further down is compared with
// an ability's effect to spot one that needs a cell.
constexpr std::string_view kTurnControlTag = "[TurnControl]";
constexpr std::string_view kTurnControlDemolishTag = "[DemolishWall]";
constexpr std::string_view kTurnControlDebugTag = "[Debug]";
constexpr std::string_view kTurnControlTokenKeyword = "summon_token";

const char* turnControlFlag(bool value) { return value ? "true" : "false"; }

}  // namespace

// --- The turn loop -----------------------------------------------------------------------------------

Task<void> UnifiedGameController::startTurnProcessing() {
  if (turnProcessingStarted) co_return;
  // Set before the first wait: a second call during the relic overlay returns at once.
  turnProcessingStarted = true;
  // The relic overlay is awaited in full before the loop is spawned, so no phase runs beneath it.
  // The controller can be disposed during that wait, hence the check that follows.
  co_await showRelicActivation();
  if (isDisposed || !gameManager->gameState) co_return;
  GameState& match = *gameManager->gameState;
  // Both the scenario and the live match must stand in the battle phase. A scenario that starts
  // there while the match is in another phase takes the ordinary loop straight away.
  const bool battleStart =
      config.scenario && config.scenario->startPhase == GamePhase::battlePhase && match.phase == GamePhase::battlePhase;
  // The lambda captures nothing and takes its values as parameters. Parameters are kept in the
  // coroutine's frame, while captures would live in the temporary lambda object, which is gone
  // once this statement ends and the task is still suspended.
  _tasks.spawn(
      [](UnifiedGameController& self, bool scenarioBattle) -> Task<void> {
        if (scenarioBattle) {
          // The prepared battle phase runs once; the ordinary loop then begins with the next cycle.
          auto battle = self.gameManager->turnManager->processBattlePhaseOnly();
          co_await std::move(battle);
          // The battle phase may have outlasted the controller or the match, so both are checked
          // again before they are read.
          if (self.isDisposed || !self.gameManager->gameState) co_return;
          // A battle that decides the match ends here: the result is handled and the ordinary loop
          // is not started.
          if (self.gameManager->gameState->isGameOver()) {
            self.gameManager->_checkGameOver();
            self.handleGameOver();
            self.notifyListeners();
            co_return;
          }
        }
        auto loop = self.gameManager->startTurnProcessing();
        co_await std::move(loop);
      }(*this, battleStart),
      "UnifiedGameController.turnProcessing");
  notifyListeners();
}

// Ends the turn at once when nothing is animating. Otherwise it sets a flag and leaves the rest to
// a spawned task, so repeated presses during one animation still give a single end of turn.
void UnifiedGameController::endTurn() {
  if (isDisposed) return;
  if (endTurnQueued) {
    _log().info(fmt::format("{} endTurn: already queued, ignoring", kTurnControlTag));
    return;
  }
  if (!isAnyAnimationActive()) {
    _executeEndTurn();
    return;
  }
  _log().info(fmt::format(
      "{} endTurn: animations active, queueing (announcing={}, overlay={}, shift={}, intro={}, drawNotif={})",
      kTurnControlTag, announcingPhase ? std::string(kGamePhaseTable.name(*announcingPhase)) : std::string("null"),
      turnControlFlag(showActivationOverlay),
      showingZephynShift ? std::string(*showingZephynShift ? "sun" : "moon") : std::string("null"),
      turnControlFlag(showingPreBattleIntro), turnControlFlag(activeDrawNotification.has_value())));
  // Set before the task is spawned, since the task gives up when it finds the flag cleared.
  // Listeners are told so that they can show the queued state.
  endTurnQueued = true;
  notifyListeners();
  _tasks.spawn(_waitAndExecuteEndTurn(), "UnifiedGameController.queuedEndTurn");
}

Task<void> UnifiedGameController::_waitAndExecuteEndTurn() {
  co_await waitForAllAnimationsAndOverlays();
  // Re-initialised or disposed meanwhile: the queue was cleared and belongs to nobody now.
  if (!endTurnQueued || isDisposed) co_return;
  // Cleared on both paths below, so after a cancelled end of turn the person can ask again.
  endTurnQueued = false;
  // What was animating may have left a choice open: a summoned unit to place, a token's cell or a
  // discard. Ending the turn would cut across that choice, so the queued request is dropped and
  // not retried.
  const bool placement = pendingPlacementCard != nullptr;
  const bool abilityPlacement = state->abilityPlacementUnit != nullptr;
  const bool discard = pendingDiscardPlayer != nullptr;
  if (!placement && !abilityPlacement && !discard) {
    _executeEndTurn();
    co_return;
  }
  _log().info(
      fmt::format("{} Queued end-turn cancelled: pending interaction still active (placement={}, abilityPlacement={}, "
                  "discard={})",
                  kTurnControlTag, placement ? pendingPlacementCard->name : std::string("null"),
                  turnControlFlag(abilityPlacement), turnControlFlag(discard)));
  notifyListeners();
}

// Shared by the immediate and the queued path. It expects the turn manager to exist; a missing
// match is tolerated for the log line, which then prints "none".
void UnifiedGameController::_executeEndTurn() {
  const GameState* match = gameManager->gameState.get();
  const TurnManager& turns = *gameManager->turnManager;
  _log().info(
      fmt::format("{} _executeEndTurn: currentPlayer={}, phase={}, isWaitingForPlayerAction={}, hasActionCompleter={}, "
                  "onLocalAction={}",
                  kTurnControlTag, match ? kPlayerTable.name(match->currentPlayer) : "none",
                  match ? kGamePhaseTable.name(match->phase) : "none", turnControlFlag(turns.isWaitingForPlayerAction),
                  turnControlFlag(turns.hasActionCompleter()), onLocalAction ? "SET" : "NULL"));
  // The message is handed on before the engine is called, so whatever that call sets off on this
  // machine comes after it.
  broadcastLocalAction(GameActionMessage::endPhase());
  gameManager->endTurn();
  state->clearSelection(true);
  selectedElementRect.reset();
  notifyListeners();
}

// --- The mulligan ------------------------------------------------------------------------------------

PlayerState& UnifiedGameController::_getLocalPlayerState() {
  // Looks the side up through localPlayer() and needs a match in place, because the state is
  // dereferenced directly.
  return gameManager->gameState->getPlayerState(localPlayer());
}

void UnifiedGameController::endMulliganPhase() {
  if (isDisposed || announcingPhase || !gameManager->isInMulliganPhase()) return;
  // Keeping the hand uses up the mulligan too, just without a redraw.
  _getLocalPlayerState().hasUsedMulligan = true;
  // The index serves as a flag in this message: 0 says the hand was kept, 1 in doMulligan says it
  // was redrawn.
  broadcastLocalAction(GameActionMessage({.action = "mulligan_done", .cardIndex = 0}));
  gameManager->endMulliganPhase();
  notifyListeners();
}

void UnifiedGameController::doMulligan() {
  if (isDisposed || announcingPhase || !gameManager->gameState) return;
  // A networked match redraws from the generator the peer uses for this side, so both machines
  // show the same new hand; otherwise from the match's own generator.
  std::optional<Random> shared;
  // The seeded generator is built afresh for this call from the seed and the side, so drawing from
  // it does not advance the match's own generator.
  if (randomSeed) shared.emplace(mulliganRandom(*randomSeed, localPlayer()));
  Random& random = shared ? *shared : gameManager->gameState->random();
  // A refusal returns here with nothing broadcast and the mulligan phase not ended by this call.
  if (const auto error = _getLocalPlayerState().mulligan(random)) {
    if (onError) onError(*error);
    return;
  }
  broadcastLocalAction(GameActionMessage({.action = "mulligan_done", .cardIndex = 1}));
  gameManager->endMulliganPhase();
  notifyListeners();
}

// Flips the flag and tells the listeners; nothing is broadcast from here.
void UnifiedGameController::togglePause() {
  isPaused = !isPaused;
  notifyListeners();
}

// --- The selection popup's unit actions --------------------------------------------------------------

void UnifiedGameController::onDemolishWall(const UnitRef& wall) {
  if (isDisposed || !wall) return;
  const GameState& match = *gameManager->gameState;
  _log().info(fmt::format("{} Called for {} at {}, owner={}, currentPlayer={}, phase={}", kTurnControlDemolishTag,
                          wall->card->id, wall->position.toString(),
                          wall->owner ? kPlayerTable.name(*wall->owner) : "none",
                          kPlayerTable.name(match.currentPlayer), kGamePhaseTable.name(match.phase)));
  // The engine answers with an error text or nothing. The peer is told only after it accepted, so
  // a refused demolition does not reach the other machine.
  if (const auto error = gameManager->demolishWall(wall)) {
    _log().info(fmt::format("{} ERROR: {}", kTurnControlDemolishTag, *error));
    if (onError) onError(*error);
    return;
  }
  _log().info(fmt::format("{} Success - wall removed", kTurnControlDemolishTag));
  broadcastLocalAction(GameActionMessage(
      {.action = "demolish_wall", .position = WirePosition(wall->position), .unitId = wall->instanceId}));
  state->clearSelection();
  notifyListeners();
}

// Runs an ability in one step, except for one that summons a token. That kind only opens the
// placement mode here, and executeActivatedAbilityPlacement finishes it once a cell is chosen.
void UnifiedGameController::onUseUnitAbility(const UnitRef& unit, int abilityIndex, CardRef discardCard) {
  if (isDisposed || !unit) return;
  const std::vector<ActivatedAbility> abilities = gameManager->getUnitActivatedAbilities(unit);
  // The range is checked only so that the effect can be read. With two abilities, index 2 or -1
  // skips the token branch and goes on to useActivatedAbility, which gives the answer.
  const bool inRange = abilityIndex >= 0 && abilityIndex < static_cast<int>(abilities.size());
  if (inRange && abilities[static_cast<std::size_t>(abilityIndex)].effect == kTurnControlTokenKeyword) {
    std::vector<Position> cells = gameManager->getValidActivatedAbilityPlacements(unit, abilityIndex);
    // Refusing before the mode opens keeps the person out of a placement with no cell to choose.
    if (cells.empty()) {
      if (onError) onError("No valid placement positions");
      return;
    }
    // The discard card chosen for the ability is paid when the token's cell is chosen.
    _abilityPlacementDiscard = std::move(discardCard);
    state->startActivatedAbilityPlacementTargeting(unit, abilityIndex, std::move(cells));
    notifyListeners();
    return;
  }
  if (const auto error = gameManager->useActivatedAbility(unit, abilityIndex, discardCard)) {
    if (onError) onError(*error);
    return;
  }
  GameActionFields fields{.action = "activate_ability", .unitId = unit->instanceId, .slotIndex = abilityIndex};
  // The card id is filled in only when a discard was chosen; otherwise the field keeps its
  // default.
  if (discardCard) fields.cardId = discardCard->id;
  broadcastLocalAction(GameActionMessage(std::move(fields)));
  state->clearSelection(true);
  selectedElementRect.reset();
  notifyListeners();
}

void UnifiedGameController::executeActivatedAbilityPlacement(Position position) {
  if (isDisposed) return;
  // Unit and index are copied first, because the cancel below closes the mode they are read from.
  // If either is missing, no placement is under way and the call does nothing.
  const UnitRef unit = state->abilityPlacementUnit;
  const std::optional<int> abilityIndex = state->abilityPlacementIndex;
  if (!unit || !abilityIndex) return;
  // The mode closes before the engine is asked: a refusal leaves it closed.
  state->cancelActivatedAbilityPlacementTargeting();
  // Taking the card also empties the member, so a discard chosen for this ability cannot be spent
  // on a later one, even when the engine refuses.
  CardRef discard = std::exchange(_abilityPlacementDiscard, nullptr);
  if (const auto error = gameManager->useActivatedAbilityWithPlacement(unit, *abilityIndex, position, discard)) {
    if (onError) onError(*error);
    // Listeners are told on a refusal as well, because the placement mode has already closed.
    notifyListeners();
    return;
  }
  broadcastLocalAction(GameActionMessage({.action = "activate_ability",
                                          .position = WirePosition(position),
                                          .unitId = unit->instanceId,
                                          .slotIndex = *abilityIndex}));
  state->clearSelection(true);
  selectedElementRect.reset();
  notifyListeners();
}

// The selection is left alone after a use, unlike after an ability, and unequipping below does the
// same. Both commands are ignored while the activation overlay shows.
void UnifiedGameController::onUseItem(const UnitRef& unit, int slot) {
  if (isDisposed || showActivationOverlay || !unit) return;
  if (const auto error = gameManager->useItemAbility(unit, slot)) {
    if (onError) onError(*error);
    return;
  }
  broadcastLocalAction(GameActionMessage({.action = "use_item", .unitId = unit->instanceId, .slotIndex = slot}));
  notifyListeners();
}

void UnifiedGameController::onUnequipItem(const UnitRef& unit, int slot) {
  if (isDisposed || showActivationOverlay || !unit) return;
  if (const auto error = gameManager->unequipItemFromUnit(unit, slot)) {
    if (onError) onError(*error);
    return;
  }
  broadcastLocalAction(GameActionMessage({.action = "unequip_item", .unitId = unit->instanceId, .slotIndex = slot}));
  notifyListeners();
}

// --- Developer commands ------------------------------------------------------------------------------

PlayerState* UnifiedGameController::_debugCommandSide() {
  // Gate for both developer commands: a null result means the command must stop, and in a
  // networked match the reason has already been reported.
  if (isDisposed || !gameManager->gameState) return nullptr;
  // Never mirrored, so never in a match a peer shares.
  if (config.isNetworked()) {
    if (onError) onError("Debug commands are not available in a networked match");
    return nullptr;
  }
  return state->humanPlayerState();
}

void UnifiedGameController::debugAddFlow() {
  PlayerState* side = _debugCommandSide();
  if (side == nullptr) return;
  // Written straight to the field, so no cost, phase or turn is checked here.
  side->flow += 1;
  _log().info(fmt::format("{} Added 1 flow. Current: {}", kTurnControlDebugTag, side->flow));
  notifyListeners();
}

void UnifiedGameController::debugDrawCard() {
  PlayerState* side = _debugCommandSide();
  if (side == nullptr) return;
  // Checked before drawing, so an empty deck yields a message and drawCard is not called.
  if (side->deck.empty()) {
    if (onError) onError("Deck is empty!");
    return;
  }
  const CardRef drawn = side->drawCard();
  _log().info(fmt::format("{} Drew card: {}", kTurnControlDebugTag, drawn ? drawn->name : std::string("none")));
  notifyListeners();
}

}  // namespace zv
