/*
 * Drives a match as nested coroutines: `processTurn` runs cycles, each made of both players'
 * turns, a pre-combat step, one battle shared by the two sides and a post-combat step. Control
 * leaves through optional slots, timed pauses and waits on completers, which `endMainPhase`,
 * `endStandbyPhase` and `completeBattleAction` complete from outside. A loop carries the
 * `_generation` it started with and unwinds once `reset` has advanced it. `setGameState` has to
 * come before either entry point, and a scenario battle needs `initializeBattlePhase` before
 * `processBattlePhaseOnly`.
 */
#include "game/orchestration/turn_manager.h"

#include <fmt/format.h>

#include <algorithm>
#include <cctype>
#include <utility>

#include "core/log/log.h"
#include "core/text/text_utils.h"

namespace zv {

namespace {

// Returns a reference into the unit's card, so the unit must have a card and the result must not
// outlive it.
const std::string& unitName(const UnitOnBoard& unit) { return unit.card->name; }

const char* boolText(bool value) { return value ? "true" : "false"; }

}  // namespace

TurnManager::TurnManager(Scheduler& scheduler, ResponseManager& responseManager)
    : responseManager(responseManager),
      _scheduler(scheduler),
      _windows(scheduler, responseManager),
      _pauses(std::make_unique<DelayGroup>(scheduler)) {
  // These lambdas read the slots at call time, so an owner may fill or replace a slot after
  // construction. An unset slot answers false.
  _windows.isPlayerAI = [this](Player player) { return isPlayerAI && isPlayerAI(player); };
  _windows.passesEveryWindow = [this] { return passesEveryResponseWindow && passesEveryResponseWindow(); };
  _windows.onLog = [this](const std::string& line) { _log(line); };
}

// Both pointers change together, so the loop and the response windows work on the same match. A
// running loop is not stopped here; that is the job of `reset`.
void TurnManager::setGameState(GameState* state) {
  gameState = state;
  responseManager.gameState = state;
}

void TurnManager::reset() {
  // Any loop still running belongs to the match being reset: from here on it stops at its next
  // wake-up, whether that is a failed wait below or a pause that ends later.
  ++_generation;
  // A failed wait resumes the loop at once, which then sees these fields cleared: clear them
  // first and fail the waits from moved-out completers.
  std::optional<Completer<>> pending[] = {std::move(actionCompleter), std::move(phaseEndCompleter),
                                          std::move(battleActionCompleter)};
  // Moving from an optional leaves it engaged, so each one is emptied explicitly. Otherwise
  // `hasActionCompleter` would go on to question a moved-from completer.
  actionCompleter.reset();
  phaseEndCompleter.reset();
  battleActionCompleter.reset();
  isProcessingTurn = false;
  isWaitingForPlayerAction = false;
  isWaitingForBattleAction = false;
  currentBattleUnit = nullptr;
  battleOrder.clear();
  currentBattleIndex = 0;
  // Forgetting the last half makes the next match announce its first shift, even when it begins in
  // the same half.
  lastSunPhase.reset();
  for (auto& completer : pending) {
    if (completer && !completer->isCompleted()) completer->fail(kResetMessage);
  }
  // A loop asleep in a pause wakes now and stops, rather than at its timer.
  auto pauses = std::exchange(_pauses, std::make_unique<DelayGroup>(_scheduler));
  // The group was swapped out before its release, so a pause begun by code that wakes here goes to
  // the new group and not to the one being emptied.
  pauses->releaseAll();
  if (_disposed) _pauses->releaseAll();
  responseManager.reset();
}

// The flag goes up before `reset`, which reads it, and it also keeps both entry points from
// starting a loop again. A second call does nothing.
void TurnManager::dispose() {
  if (_disposed) return;
  _disposed = true;
  reset();
  _windows.dispose();
}

// Called after a wait, because a reset may have happened during it. A loop started at generation 3
// that wakes when the counter is 4 throws here, and the exception unwinds the nested coroutines up
// to the entry point that catches it.
void TurnManager::_stopIfSuperseded(std::uint64_t generation) const {
  if (generation != _generation) throw Superseded{};
}

// The group is used only before the wait, so `reset` may replace it while the loop sleeps. A
// released pause returns early, and the check then ends the old loop.
Task<void> TurnManager::_pause(std::uint64_t generation, int ms) {
  const auto done = _pauses->wait(ms);
  co_await done;
  _stopIfSuperseded(generation);
}

// Without a slot nothing is awaited, so no reset can have come in between and the check is not
// needed.
Task<void> TurnManager::_announce(std::uint64_t generation, GamePhase phase) {
  if (!onPhaseAnnouncement) co_return;
  co_await onPhaseAnnouncement(phase);
  _stopIfSuperseded(generation);
}

Task<void> TurnManager::_openWindow(std::uint64_t generation, PhaseResponsePoint point) {
  co_await _windows.openPhaseResponseWindow(point);
  _stopIfSuperseded(generation);
}

// The field is written before the callback, so a listener that reads the game state already finds
// the new phase.
void TurnManager::_setPhase(GamePhase phase) {
  gameState->phase = phase;
  if (onPhaseChanged) onPhaseChanged(phase);
}

// An unset slot and an unset answer both mean a local person, in which case the standby and main
// phases wait for input instead of pausing.
bool TurnManager::_isCurrentPlayerAI() const { return isCurrentPlayerAI && isCurrentPlayerAI().value_or(false); }

void TurnManager::_resetUnitFlags(Player player) const {
  for (const auto& unit : gameState->getPlayerUnits(player)) {
    unit->hasMoved = false;
    unit->hasAttacked = false;
    unit->isTapped = false;
    unit->extraAttacks = 0;
  }
}

void TurnManager::_log(const std::string& line) const {
  if (onLog) onLog(line);
}

const log::Channel& TurnManager::_channel() const { return gameState ? gameState->log() : log::nullChannel(); }

void TurnManager::_console(const std::string& line) const { _channel().info(line); }

// --- The cycle loop -------------------------------------------------------------------------------

Task<void> TurnManager::processTurn() {
  // The flag is raised before the first wait, so a second call made while the loop is suspended
  // returns at once instead of running two loops over one match.
  if (_disposed || !gameState || isProcessingTurn || gameState->phase == GamePhase::gameOver) co_return;
  isProcessingTurn = true;
  const std::uint64_t generation = _generation;
  try {
    co_await _runCycles(generation);
  } catch (const Superseded&) {
    // The match was reset meanwhile; its fields belong to the next loop now.
    co_return;
  } catch (const AsyncError& error) {
    // A failed wait ends the loop with a log line and is not passed on to the caller; other
    // exceptions are rethrown below.
    _channel().info("[TurnManager] Turn processing interrupted: {}", error.what());
  } catch (...) {
    if (generation == _generation) isProcessingTurn = false;
    throw;
  }
  // Only a loop of the current generation lowers the flag. After a reset it may already have been
  // raised again by a newer loop.
  if (generation == _generation) isProcessingTurn = false;
}

// The game-over test follows each step because the next phase would otherwise write its own value
// over `gameOver` and the match would run on.
Task<void> TurnManager::_runCycles(std::uint64_t generation) {
  while (!_isOver()) {
    // This flag is read here and before each battle unit; the phases of a player's turn do not
    // look at it.
    if (!isProcessingTurn) co_return;
    co_await _checkForZephynShift(generation);
    const bool sun = gameState->isSunPhase();
    // Player 1 is the solar side and player 2 the lunar one. The half of the cycle decides who
    // opens: in a Moon phase player 2 goes first and player 1 second.
    const Player first = sun ? Player::player1 : Player::player2;
    const Player second = opponentOf(first);
    gameState->currentPlayer = first;
    onLog("=== {} TURN: {} (goes first in {} Phase) ===", sun ? "SOLAR" : "LUNAR",
          gameState->getPlayerState(first).name, sun ? "Sun" : "Moon");
    co_await _processPlayerTurnPhases(generation, first);
    if (_isOver()) break;
    gameState->currentPlayer = second;
    onLog("=== {} TURN: {} ===", sun ? "LUNAR" : "SOLAR", gameState->getPlayerState(second).name);
    co_await _processPlayerTurnPhases(generation, second);
    if (_isOver()) break;
    co_await _processPreCombatPhase(generation);
    if (_isOver()) break;
    co_await _processSharedBattlePhase(generation);
    if (_isOver()) break;
    co_await _processPostCombatPhase(generation);
    if (_isOver()) break;
    // The counter already points at the new cycle when the line is written, hence the minus one:
    // finishing cycle 4 sets it to 5 and logs 4. A match that ends midway does not count its last
    // cycle.
    gameState->turnNumber += 1;
    onLog("=== Zephyn Cycle {} Complete ===", gameState->turnNumber - 1);
  }
  // This also reports a game over that was set on the state without `_setPhase`. After
  // `_checkGameOver` a listener hears the phase a second time, so it must cope with the repeat.
  if (gameState && gameState->phase == GamePhase::gameOver && onPhaseChanged) onPhaseChanged(GamePhase::gameOver);
}

// An unset `lastSunPhase` counts as a change, so the first cycle announces its half. Later cycles
// in the same half return at once.
Task<void> TurnManager::_checkForZephynShift(std::uint64_t generation) {
  if (!gameState) co_return;
  const bool sun = gameState->isSunPhase();
  if (lastSunPhase && *lastSunPhase == sun) co_return;
  lastSunPhase = sun;
  onLog("=== ZEPHYN SHIFT: {} Phase begins! ===", sun ? "Sun" : "Moon");
  // Bonuses and both sides' vision are brought up to date before the slot is awaited, so what it
  // shows already belongs to the new half.
  gameState->recalculateAllUnitBonuses();
  gameState->calculateVision(Player::player1);
  gameState->calculateVision(Player::player2);
  if (onZephynShift) {
    co_await onZephynShift(sun);
    _stopIfSuperseded(generation);
  }
}

// The upkeep up to the damage over time runs without a wait, so no reset can interrupt it halfway.
// The four phases after it each suspend, and the game-over test between them stops the turn early.
Task<void> TurnManager::_processPlayerTurnPhases(std::uint64_t generation, Player player) {
  gameState->currentPlayer = player;
  if (onPlayerTurnStart) onPlayerTurnStart(player);
  if (onRecalculateAuras) onRecalculateAuras();
  PlayerState& side = gameState->getPlayerState(player);
  side.startZephynTurn(gameState->cycleNumber());
  // This is a copy of the list taken before the turn-start effects. A unit they add is not in it,
  // so its items do not cool down this turn.
  const auto units = gameState->getPlayerUnits(player);
  for (const auto& unit : units) {
    unit->hasMoved = false;
    unit->hasAttacked = false;
    unit->isTapped = false;
    unit->extraAttacks = 0;
  }
  if (onTurnStartEffects) onTurnStartEffects(player);
  for (const auto& unit : units) {
    for (EquippedItem* item : unit->getAllEquippedItems()) {
      // An item at 2 goes to 1 and one at 1 is ready this turn; zero stays zero, so the counter
      // never turns negative here.
      if (item->currentCooldown > 0) item->currentCooldown -= 1;
    }
  }
  _processDotDamage(player);
  // A champion felled by its own poison ends the match here: the draw phase would otherwise set
  // a playing phase over the game over.
  if (_isOver()) co_return;
  onLog("{} starts turn (Flow: {}/{})", side.name, side.flow, side.maxFlow);
  co_await _processDrawPhase(generation);
  if (_isOver()) co_return;
  co_await _processStandbyPhase(generation);
  if (_isOver()) co_return;
  co_await _processMainPhase(generation);
  if (_isOver()) co_return;
  co_await _processEndPhase(generation);
}

// Applies the ticks first and removes the dead afterwards, so the board does not change while it
// is walked. A unit with 3 HP and two ticks of 2 goes to 1, then to 0 rather than -1.
void TurnManager::_processDotDamage(Player player) {
  std::vector<UnitRef> killed;
  for (const auto& unit : gameState->getPlayerUnits(player)) {
    if (unit->hp <= 0 || unit->debuffs.empty()) continue;
    for (const DamageOverTimeTick& tick : unit->calculateDoT()) {
      if (tick.damage <= 0) continue;
      if (!unit->isDamageImmune()) unit->hp = std::max(0, unit->hp - tick.damage);
      // An immune unit still shows the tick it shrugged off.
      onLog("{} takes {} {} damage", unitName(*unit), tick.damage, tick.manifest.value_or("DOT"));
      // Further ticks still run on a unit that has reached 0, so the search keeps it from being
      // listed, and later removed, twice.
      if (unit->hp < 1 && std::find(killed.begin(), killed.end(), unit) == killed.end()) killed.push_back(unit);
    }
  }
  for (const auto& unit : killed) {
    onLog("{} was killed by damage over time!", unitName(*unit));
    gameState->removeUnit(unit);
  }
  // The win condition is tested once, after the last victim has left the board, so deaths from the
  // same upkeep count together.
  if (!killed.empty()) _checkGameOver();
}

Task<void> TurnManager::_processDrawPhase(std::uint64_t generation) {
  _setPhase(GamePhase::drawPhase);
  const bool computer = _isCurrentPlayerAI();
  if (computer) co_await _pause(generation, aiPacingDelayMs);
  co_await _announce(generation, GamePhase::drawPhase);
  _log("=== Draw Phase ===");
  if (computer) co_await _pause(generation, 300);
  PlayerState& side = gameState->getCurrentPlayerState();
  if (side.drawCard()) {
    onLog("{} drew a card", side.name);
  } else {
    // Deliberately no damage here: the line only tells the table the deck is empty. The cost of
    // decking out is the Flow rule's, paid at the start of the turn.
    onLog("{} takes 1 damage (deck out)", side.name);
    _checkGameOver();
  }
  co_await _openWindow(generation, PhaseResponsePoint::drawPhaseEnd);
}

// Decides whether a standby phase has to stop for a decision. Triggers are matched as lower-case
// substrings: "Upkeep" with the text "You may draw" counts, while "Upkeep" with "Draw a card" does
// not.
bool TurnManager::_hasOptionalStandbyEffects() const {
  const Player player = gameState->currentPlayer;
  for (const auto& unit : gameState->getPlayerUnits(player)) {
    for (const CardEffect& effect : unit->card->effects) {
      const std::string trigger = toLowerAscii(effect.trigger);
      if (!containsText(trigger, "standby") && !containsText(trigger, "upkeep") &&
          !containsText(trigger, "each_turn_start")) {
        continue;
      }
      if (containsText(trigger, "may") || containsText(toLowerAscii(effect.description), "you may")) return true;
    }
  }
  for (const CardRef& card : gameState->getPlayerState(player).hand) {
    if (!card || card->type != "spell") continue;
    for (const CardEffect& effect : card->effects) {
      // One quick effect on a spell in hand is enough. The cost is not looked at, so a spell the
      // player cannot pay for holds the phase open as well.
      if (effect.trigger == EffectTrigger::quick) return true;
    }
  }
  return false;
}

Task<void> TurnManager::_processStandbyPhase(std::uint64_t generation) {
  _setPhase(GamePhase::standbyPhase);
  const bool computer = _isCurrentPlayerAI();
  if (computer) co_await _pause(generation, aiPacingDelayMs);
  co_await _announce(generation, GamePhase::standbyPhase);
  _log("=== Standby Phase ===");
  // This is the second reset of the turn: whatever the turn-start effects or the draw phase's
  // window did to these flags, extra attacks included, ends here.
  _resetUnitFlags(gameState->currentPlayer);
  if (!_hasOptionalStandbyEffects()) co_return;
  if (computer) {
    co_await _pause(generation, aiActionDelayMs);
    co_return;
  }
  // The player deals with the optional effects, then ends the standby phase (`endStandbyPhase`).
  phaseEndCompleter.emplace();
  const auto ended = phaseEndCompleter->future();
  if (onWaitingForStandby) onWaitingForStandby();
  co_await ended;
  _stopIfSuperseded(generation);
  // Cleared only after the generation check; a superseded loop would otherwise throw away the
  // completer of its successor.
  phaseEndCompleter.reset();
}

void TurnManager::endStandbyPhase() {
  // A call outside the wait, or a second one for the same wait, has no effect.
  if (phaseEndCompleter && !phaseEndCompleter->isCompleted()) phaseEndCompleter->complete();
}

// Has two routes to the same end: a non-local side acts through its slot and then has its hand
// trimmed once, while a local person may go round several times. Both close with the
// `mainPhaseEnd` window, which opens after the hand limit has been dealt with.
Task<void> TurnManager::_processMainPhase(std::uint64_t generation) {
  _setPhase(GamePhase::mainPhase);
  const bool computer = _isCurrentPlayerAI();
  _channel().info("[TurnManager] _processMainPhase: currentPlayer={}, isAI={}",
                  kPlayerTable.name(gameState->currentPlayer), boolText(computer));
  if (computer) co_await _pause(generation, aiPacingDelayMs);
  co_await _announce(generation, GamePhase::mainPhase);
  _log("=== Main Phase ===");
  co_await _openWindow(generation, PhaseResponsePoint::mainPhaseStart);

  if (computer) {
    _console("[TurnManager] Calling onAIMainPhase...");
    if (onAIMainPhase) {
      co_await onAIMainPhase();
      _stopIfSuperseded(generation);
      _console("[TurnManager] onAIMainPhase completed");
    } else {
      co_await _pause(generation, aiActionDelayMs);
    }
    // The hand is counted after the side has acted, since playing and drawing change it.
    PlayerState& side = gameState->getCurrentPlayerState();
    const int count = static_cast<int>(side.hand.size());
    if (count > kHandLimit && isPlayedElsewhere && isPlayedElsewhere(side.player) && onRemoteDiscardToHandLimit) {
      // Its owner chooses on its own machine; this one applies what it sends.
      onLog("{} must discard to hand limit ({}/{})", side.name, count, kHandLimit);
      // The number passed is the surplus, not the hand size: with 8 cards and a limit of 6 the
      // other machine is asked for 2.
      co_await onRemoteDiscardToHandLimit(&side, count - kHandLimit);
      _stopIfSuperseded(generation);
    } else if (count > kHandLimit) {
      co_await _pause(generation, aiActionDelayMs);
      PlayerState& current = gameState->getCurrentPlayerState();
      // The indices refer to the hand as it is before the discard, so they are taken first and
      // passed on unchanged with the cards that went.
      const std::vector<int> indices = current.newestOverHandLimit();
      const std::vector<CardRef> gone = current.discardAt(indices);
      for (const CardRef& card : gone) onLog("{} discards {}", current.name, card->name);
      if (onComputerDiscarded && !gone.empty()) onComputerDiscarded(current.player, indices, gone);
    }
  } else {
    // Each round is one request to end the phase. A completer can be completed once, so every
    // round makes a new one.
    while (!_isOver()) {
      isWaitingForPlayerAction = true;
      actionCompleter.emplace();
      const auto acted = actionCompleter->future();
      co_await acted;
      _stopIfSuperseded(generation);
      isWaitingForPlayerAction = false;
      if (_isOver()) co_return;
      PlayerState& side = gameState->getCurrentPlayerState();
      const int count = static_cast<int>(side.hand.size());
      // Six cards or fewer end the phase, a seventh asks for a discard. Without a discard slot the
      // phase ends with the hand as it is.
      if (count <= kHandLimit) break;
      onLog("{} must discard to hand limit ({}/{})", side.name, count, kHandLimit);
      if (!onDiscardToHandLimit) break;
      const bool discarded = co_await onDiscardToHandLimit(&side);
      _stopIfSuperseded(generation);
      // False means the player backed out of the discard: the loop waits again and the main phase
      // stays open.
      if (discarded) break;
      onLog("{} returned to main phase", gameState->getCurrentPlayerState().name);
    }
    if (_isOver()) co_return;
  }

  _console("[TurnManager] About to open mainPhaseEnd response window...");
  co_await _openWindow(generation, PhaseResponsePoint::mainPhaseEnd);
  _console("[TurnManager] mainPhaseEnd response window completed");
}

void TurnManager::endMainPhase() {
  // The flag is down while the discard choice is open, so a second request in that time completes
  // nothing and ends in the warning. With no loop running the call is silent.
  if (isWaitingForPlayerAction && actionCompleter && !actionCompleter->isCompleted()) {
    _channel().info("[TurnManager] endMainPhase: completing action completer (currentPlayer={})",
                    gameState ? kPlayerTable.name(gameState->currentPlayer) : "null");
    actionCompleter->complete();
    return;
  }
  if (!isProcessingTurn) return;
  _channel().info(
      "[TurnManager] WARNING: endMainPhase called but not waiting for player action! isProcessingTurn={}, "
      "isWaitingForPlayerAction={}, phase={}, currentPlayer={}",
      boolText(isProcessingTurn), boolText(isWaitingForPlayerAction),
      gameState ? kGamePhaseTable.name(gameState->phase) : "null",
      gameState ? kPlayerTable.name(gameState->currentPlayer) : "null");
}

Task<void> TurnManager::_processEndPhase(std::uint64_t generation) {
  _setPhase(GamePhase::endPhase);
  if (_isCurrentPlayerAI()) co_await _pause(generation, aiPacingDelayMs);
  co_await _announce(generation, GamePhase::endPhase);
  _log("=== End Phase ===");
  const Player player = gameState->currentPlayer;
  // The end-of-turn effects come before the ticks below, so a buff in its last turn still counts
  // for them.
  if (onEndOfTurn) {
    co_await onEndOfTurn(player);
    _stopIfSuperseded(generation);
  }
  _resetUnitFlags(gameState->currentPlayer);
  bool ticked = false;
  for (const auto& unit : gameState->getPlayerUnits(gameState->currentPlayer)) {
    if (unit->hp <= 0 || (unit->buffs.empty() && unit->debuffs.empty())) continue;
    ticked = true;
    // The tick runs once, in the loop's initialiser, and its result only supplies the number of
    // lines. Moving the call into the condition would tick the unit again on each pass.
    for (std::size_t i = 0, n = unit->tickBuffsDebuffsTurn().size(); i < n; ++i) {
      onLog("{}: Effect expired", unitName(*unit));
    }
  }
  if (ticked && onSyncUnitOverlays) onSyncUnitOverlays();
}

Task<void> TurnManager::_processPreCombatPhase(std::uint64_t generation) {
  _setPhase(GamePhase::preCombatPhase);
  co_await _announce(generation, GamePhase::preCombatPhase);
  _log("=== PRE-COMBAT PHASE ===");
  co_await _pause(generation, 300);
}

Task<void> TurnManager::_processPostCombatPhase(std::uint64_t generation) {
  _setPhase(GamePhase::postCombatPhase);
  co_await _announce(generation, GamePhase::postCombatPhase);
  _log("=== POST-COMBAT PHASE ===");
  // Shields and battle-based effects tick after the fighting, so the battle just fought is one
  // they still covered. A match decided in battle does not get here.
  _tickAllUnitShields();
  _tickAllUnitBuffsDebuffsBattlePhase();
  co_await _pause(generation, 300);
}

void TurnManager::_tickAllUnitShields() {
  for (const auto& unit : gameState->unitList()) {
    if (unit->hp <= 0 || unit->shields.empty()) continue;
    for (const std::string& id : unit->tickShieldsBattlePhase()) {
      onLog("{}: Shield expired ({})", unitName(*unit), id);
    }
    // A shield that ran out has been logged above. For those left only the decaying kind is
    // reported, with the value it has after the tick.
    if (unit->shields.empty()) continue;
    for (const Json& entry : unit->getShieldBreakdown()) {
      if (entry.value("type", std::string()) != "decaying") continue;
      onLog("{}: {} decayed to {}", unitName(*unit), entry.value("displayName", std::string()),
            entry.contains("value") ? entry["value"].dump() : std::string("0"));
    }
  }
}

// Ticks the effects that last a number of battles, then destroys the units whose marked buff has
// run out. The removals wait until the walk is over, so the unit list stays unchanged under it.
void TurnManager::_tickAllUnitBuffsDebuffsBattlePhase() {
  std::vector<UnitRef> crumbling;
  bool ticked = false;
  for (const auto& unit : gameState->unitList()) {
    if (unit->hp <= 0 || (unit->buffs.empty() && unit->debuffs.empty())) continue;
    ticked = true;
    // This has to be found out before the tick, which uses up the last battle. A remaining
    // duration of 1 means the unit falls now; with 2 it lives through one more battle.
    const bool lastBattle = std::any_of(unit->buffs.begin(), unit->buffs.end(), [](const BuffDebuffInstance& buff) {
      return buff.durationMode == DurationMode::battleBased && buff.remainingDuration == 1 &&
             buff.onExpireEffect == "destroy_unit";
    });
    if (lastBattle) crumbling.push_back(unit);
    for (std::size_t i = 0, n = unit->tickBuffsDebuffsBattlePhase().size(); i < n; ++i) {
      onLog("{}: Effect expired", unitName(*unit));
    }
  }
  for (const auto& unit : crumbling) {
    // A unit that fell meanwhile has been removed already.
    if (unit->hp <= 0) continue;
    onLog("{} crumbles away!", unitName(*unit));
    gameState->messages.push_back(fmt::format("{} self-destructed!", unitName(*unit)));
    gameState->removeUnit(unit);
  }
  if (ticked && onSyncUnitOverlays) onSyncUnitOverlays();
}

// Safe to call at any time: it does nothing until the state reports an end. Setting the phase is
// what makes `_isOver` true and so stops the cycle loop.
void TurnManager::_checkGameOver() {
  if (!gameState || !gameState->isGameOver()) return;
  _setPhase(GamePhase::gameOver);
  _log(gameState->getGameOverReason().value_or("Game Over"));
}

// --- The shared battle phase ----------------------------------------------------------------------

bool TurnManager::_keepsBattleTurn(const UnitOnBoard& unit) const {
  // Asked when the order is built and again when the unit's turn comes, so a building that has
  // lost its attack in between is passed over. A building with neither an attack nor `auto_nova`
  // gets no turn.
  if (unit.card->stats && unit.card->stats->skipBattlePhaseTurn) return false;
  return unit.category != UnitCategory::building || unit.canDeclareAttacks() || unit.hasStatus("auto_nova");
}

std::vector<UnitRef> TurnManager::_buildSharedBattleOrder() const {
  std::vector<UnitRef> order;
  if (!gameState) return order;
  std::vector<UnitRef> all = gameState->getPlayerUnits(Player::player1);
  // The moves empty the lists these getters return, so the getters have to hand out copies and not
  // the state's own lists.
  for (auto& unit : gameState->getPlayerUnits(Player::player2)) all.push_back(std::move(unit));
  for (auto& unit : gameState->getNeutralUnits()) all.push_back(std::move(unit));
  for (auto& unit : all) {
    if (unit->hp > 0 && _keepsBattleTurn(*unit)) order.push_back(std::move(unit));
  }
  // Speed 7 with attack 1 acts before speed 5 with attack 4, which acts before speed 5 with attack
  // 2. The order is fixed here: a speed change during the battle does not move a unit.
  std::stable_sort(order.begin(), order.end(), [](const UnitRef& a, const UnitRef& b) {
    if (a->speed != b->speed) return a->speed > b->speed;
    if (a->atk != b->atk) return a->atk > b->atk;
    return unitName(*a) < unitName(*b);
  });
  return order;
}

// Gives lines such as "Wolf(P1,5), Golem(P2,3)", where the last number is the speed.
std::string TurnManager::battleOrderText(const std::vector<UnitRef>& order) {
  std::string text;
  for (const auto& unit : order) {
    if (!text.empty()) text += ", ";
    text += fmt::format("{}(P{},{})", unitName(*unit), unit->owner == Player::player1 ? 1 : 2, unit->speed);
  }
  return text;
}

void TurnManager::initializeBattlePhase() {
  if (!gameState) return;
  battleOrder = _buildSharedBattleOrder();
  currentBattleIndex = 0;
  onLog("Battle Phase initialized with {} units", battleOrder.size());
  onLog("Battle order: {}", battleOrderText(battleOrder));
}

void TurnManager::completeBattleAction() {
  if (isWaitingForBattleAction && battleActionCompleter && !battleActionCompleter->isCompleted()) {
    battleActionCompleter->complete();
  }
}

void TurnManager::skipBattleAction() {
  // Logged first, because completing the wait lets the loop move on and change
  // `currentBattleUnit`.
  if (currentBattleUnit) onLog("{} waits", unitName(*currentBattleUnit));
  completeBattleAction();
}

// Auras and socket cooldowns are settled before the announcement and the order is built after it,
// so the sort sees the speed and attack that hold when the fighting starts.
Task<void> TurnManager::_processSharedBattlePhase(std::uint64_t generation) {
  _setPhase(GamePhase::battlePhase);
  if (onRecalculateAuras) onRecalculateAuras();
  gameState->player1.exitAllSocketCooldowns();
  gameState->player2.exitAllSocketCooldowns();
  _log("Socket triggers now active");
  co_await _announce(generation, GamePhase::battlePhase);
  _log("=== BATTLE PHASE (All Units) ===");
  battleOrder = _buildSharedBattleOrder();
  currentBattleIndex = 0;
  // With nobody to act the closing steps are skipped too, so `onBattlePhaseEnd` is not called.
  if (battleOrder.empty()) {
    _log("No units to act");
    co_return;
  }
  onLog("Battle order: {}", battleOrderText(battleOrder));
  // The order may shrink or grow while units act: read its length at every step.
  for (std::size_t index = 0; index < battleOrder.size(); ++index) {
    if (!gameState || !isProcessingTurn) co_return;
    currentBattleUnit = battleOrder[index];
    // A local reference keeps the unit alive and fixed for this step, even if the field or the
    // order changes while the turn is suspended.
    const UnitRef unit = currentBattleUnit;
    if (unit->hp <= 0) {
      onLog("{} is dead, skipping", unitName(*unit));
    } else if (_keepsBattleTurn(*unit)) {
      co_await _processBattleUnitTurn(generation, unit, /*scenario=*/false);
    }
    // Tested after each entry, so a win stops the units still to come. The break still leads
    // through `_closeBattlePhase`.
    if (gameState->isGameOver()) {
      _checkGameOver();
      break;
    }
    currentBattleIndex = static_cast<int>(index) + 1;
  }
  co_await _closeBattlePhase(generation);
}

// Picks who controls the unit, first match wins: `auto_nova`, then neutral or feral, then a
// non-local side, then berserk, and last the local person. The unit is taken by value so that the
// coroutine holds its own reference across the waits.
Task<void> TurnManager::_processBattleUnitTurn(std::uint64_t generation, UnitRef unit, bool scenario) {
  const std::optional<Player> owner = unit->owner;
  const std::string ownerLabel = owner ? gameState->getPlayerState(*owner).name : std::string("Neutral");
  onLog("--- {} [{}] (Speed: {}) ---", unitName(*unit), ownerLabel, unit->speed);
  // The current player follows the acting unit's owner; a neutral unit leaves it as the previous
  // unit set it.
  if (owner) gameState->currentPlayer = *owner;

  // This route skips both start-of-turn slots. If the action slot is unset, the unit takes an
  // ordinary turn instead.
  if (unit->hasStatus("auto_nova") && onAutoNovaAction) {
    onLog("{} erupts with flame!", unitName(*unit));
    co_await onAutoNovaAction(unit);
    _stopIfSuperseded(generation);
  } else {
    if (onBattlePhaseUnitTurn) onBattlePhaseUnitTurn(unit);
    if (onBattleTurnStart) {
      co_await onBattleTurnStart(unit);
      _stopIfSuperseded(generation);
    }
    // A neutral unit always fights on its own, in the scenario phase too; an owned feral unit only
    // in the shared phase.
    if (!owner || (!scenario && unit->feralBehavior)) {
      _log(unitName(*unit) + (owner ? " is FERAL!" : " is NEUTRAL FERAL!"));
      // With no slot the unit simply does nothing, and its turn goes on to the shared ending
      // below.
      if (onBerserkAction) {
        co_await onBerserkAction(unit);
        _stopIfSuperseded(generation);
      }
    } else {
      bool computer = *owner == Player::player2;
      if (isPlayerAI) {
        computer = isPlayerAI(*owner);
        if (!scenario) {
          _channel().info("[TurnManager] Battle: {} owner={}, isPlayerAI={}", unitName(*unit),
                          kPlayerTable.name(*owner), boolText(computer));
        }
      } else if (!scenario) {
        _console("[TurnManager] WARNING: isPlayerAI callback not set! Falling back to P2=AI assumption");
      }
      if (computer) {
        if (onAIBattleUnit) {
          co_await onAIBattleUnit(unit);
          _stopIfSuperseded(generation);
        } else {
          co_await _pause(generation, aiActionDelayMs);
        }
      } else if (!scenario && unit->hasStatus("berserk") && onBerserkAction) {
        onLog("{} is BERSERKED!", unitName(*unit));
        co_await onBerserkAction(unit);
        _stopIfSuperseded(generation);
      } else {
        if (!scenario) _channel().info("[TurnManager] Battle: Waiting for human to act with {}", unitName(*unit));
        isWaitingForBattleAction = true;
        if (onWaitingForBattleAction) onWaitingForBattleAction();
        battleActionCompleter.emplace();
        const auto acted = battleActionCompleter->future();
        co_await acted;
        _stopIfSuperseded(generation);
        isWaitingForBattleAction = false;
      }
    }
  }

  if (waitForAnimations) {
    co_await waitForAnimations();
    _stopIfSuperseded(generation);
  }
  // Buffs that last for this turn expire once the animations are done. A unit that died during its
  // own turn is left out.
  if (currentBattleUnit && currentBattleUnit->hp > 0) {
    const std::vector<std::string> expired = currentBattleUnit->expireEndOfTurnBuffs();
    if (!expired.empty()) {
      onLog("{}: buffs expired: {}", unitName(*currentBattleUnit), fmt::join(expired, ", "));
    }
  }
  co_await _pause(generation, 200);
}

Task<void> TurnManager::_closeBattlePhase(std::uint64_t generation) {
  if (waitForAnimations) {
    co_await waitForAnimations();
    _stopIfSuperseded(generation);
  }
  co_await _pause(generation, 500);
  if (onBattlePhaseEnd) {
    co_await onBattlePhaseEnd();
    _stopIfSuperseded(generation);
  }
  // Clearing the order also makes `processBattlePhaseOnly` return at once until
  // `initializeBattlePhase` has filled it again.
  currentBattleUnit = nullptr;
  battleOrder.clear();
  currentBattleIndex = 0;
  _log("Battle Phase complete");
}

// Shares `isProcessingTurn` and the generation rule with `processTurn`, so the two loops cannot
// run at the same time and a reset ends either one.
Task<void> TurnManager::processBattlePhaseOnly() {
  if (_disposed || !gameState) co_return;
  if (battleOrder.empty()) {
    _log("No units to act in battle phase");
    co_return;
  }
  if (isProcessingTurn) co_return;
  isProcessingTurn = true;
  const std::uint64_t generation = _generation;
  try {
    co_await _runScenarioBattlePhase(generation);
  } catch (const Superseded&) {
    co_return;
  } catch (const AsyncError& error) {
    _channel().info("[TurnManager] Battle phase processing interrupted: {}", error.what());
  } catch (...) {
    if (generation == _generation) isProcessingTurn = false;
    throw;
  }
  if (generation == _generation) isProcessingTurn = false;
}

// Unlike the shared phase it takes the prepared order as it is, and neither sets the phase nor
// recalculates auras at the start.
Task<void> TurnManager::_runScenarioBattlePhase(std::uint64_t generation) {
  gameState->player1.exitAllSocketCooldowns();
  gameState->player2.exitAllSocketCooldowns();
  _log("Socket triggers now active");
  co_await _announce(generation, GamePhase::battlePhase);
  _log("=== BATTLE PHASE (Scenario Mode) ===");
  for (std::size_t index = 0; index < battleOrder.size(); ++index) {
    if (!gameState || !isProcessingTurn) co_return;
    // Set before the unit acts, so the index names the acting unit for the whole of its turn.
    currentBattleIndex = static_cast<int>(index);
    currentBattleUnit = battleOrder[index];
    const UnitRef unit = currentBattleUnit;
    if (unit->hp <= 0) {
      onLog("{} is dead, skipping", unitName(*unit));
    } else if (_keepsBattleTurn(*unit)) {
      co_await _processBattleUnitTurn(generation, unit, /*scenario=*/true);
    }
    if (gameState->isGameOver()) {
      _checkGameOver();
      break;
    }
  }
  co_await _closeBattlePhase(generation);
}

}  // namespace zv
