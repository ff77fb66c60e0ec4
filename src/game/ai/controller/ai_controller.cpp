/*
 * Runs a computer side's main phase as a coroutine, from the turn's threat heatmap through the
 * ordered steps to the closing wait, and plays cards for those steps through the engine's
 * activation executor. Disposal is the shared thread: it sets a flag and releases the pending
 * delays, and the checks around each wait then throw Stopped, which unwinds to processTurn and
 * ends the turn quietly. Other errors are logged at the level that catches them. The processing
 * flag keeps a second turn from starting while one is suspended.
 */
#include "game/ai/controller/ai_controller.h"

#include <algorithm>
#include <deque>
#include <exception>
#include <utility>

#include <fmt/format.h>

#include "core/random/random.h"
#include "core/text/format.h"
#include "game/ai/ai_board_view.h"
#include "game/ai/ai_decision_logger.h"
#include "game/ai/ai_tactics.h"
#include "game/core/rules/karma_balance.h"
#include "game/game_state.h"
#include "game/orchestration/card_activation_executor.h"
#include "game/orchestration/game_manager.h"
#include "game/orchestration/spell_effect_executor.h"

namespace zv {
namespace {

// The pause between a card's display and its resolution.
constexpr std::int64_t kResolveDelayMs = 200;
// The turn-start banner counts one cycle for every six turns.
constexpr int kTurnsPerCycle = 6;

std::string qualifiedName(Player player) { return fmt::format("Player.{}", kPlayerTable.name(player)); }
std::string qualifiedName(AIMode mode) { return fmt::format("AIMode.{}", kAIModeTable.name(mode)); }

}  // namespace

// The settings are taken from the personality before it is moved into its member. This relies on
// _config being declared ahead of _personality, since members are initialized in declaration
// order; swapping the two declarations would leave the parameter empty when it is tested here.
AIController::AIController(Player aiPlayer, GameManager& gameManager, AIConfig config, AIPersonalityRef personality)
    : aiPlayer(aiPlayer),
      gameManager(gameManager),
      _config(personality ? personality->toAIConfig() : config),
      _personality(std::move(personality)),
      _delays(std::make_unique<DelayGroup>(gameManager.scheduler())) {
  _log(fmt::format("Created AIController for {} with mode: {}", qualifiedName(aiPlayer), qualifiedName(_config.mode)));
  if (_personality) _log(fmt::format("  Personality: {} ({})", _personality->character.name, _personality->id));
}

AIController::~AIController() { dispose(); }

// The factory passes no personality, so the given config is used as it stands and personality()
// answers with the default one.
std::function<std::shared_ptr<AIController>(GameManager&, Player, const AIConfig&)> AIController::debugOpponent() {
  return [](GameManager& manager, Player side, const AIConfig& config) {
    return std::make_shared<AIController>(side, manager, config);
  };
}

// The fallback is built once and shared by all controllers, so the returned reference stays valid
// even when no personality is stored. The reference to a stored one lasts only as long as the
// controller or another holder keeps it.
const AIPersonality& AIController::personality() const {
  static const AIPersonality fallback = AIPersonality::defaultPersonality();
  return _personality ? *_personality : fallback;
}

// Passing null clears the stored personality but leaves _config alone, so the settings of the
// previous personality stay in force while personality() falls back to the default.
void AIController::setPersonality(AIPersonalityRef personality) {
  _personality = std::move(personality);
  if (!_personality) return;
  _config = _personality->toAIConfig();
  _log(fmt::format("Personality set to: {} ({})", _personality->character.name, _personality->id));
}

// The flag has to be set before the waits are released: a turn resumed by the release checks it
// next, and would carry on acting if it were still false.
void AIController::dispose() {
  if (_disposed) return;
  _disposed = true;
  _delays->releaseAll();
}

// --- The main phase ---------------------------------------------------------------------------------

Task<void> AIController::processTurn() {
  if (_isProcessing) {
    _log("processTurn called but already processing - skipping");
    co_return;
  }
  if (_disposed) co_return;
  _isProcessing = true;
  _unitsSummonedThisTurn = 0;
  std::exception_ptr failure;
  try {
    GameState& state = _state();
    const AIBoardView view(state, aiPlayer);
    // Computed before the mode is looked at, so a skipped or passive turn refreshes the heatmap
    // too.
    _threatHeatmap = ThreatHeatmap::compute(state.boardSize(), personality(), view);
    const PlayerState& own = view.own();
    // The integer division maps turns 1 to 6 to cycle 1 and turn 7 to cycle 2: (7 - 1) / 6 + 1 =
    // 2.
    AIDecisionLogger::logTurnStart((state.turnNumber - 1) / kTurnsPerCycle + 1, state.turnNumber, aiPlayer,
                                   kAIModeTable.name(_config.mode), own.hand.size(), own.flow, own.maxFlow,
                                   static_cast<std::size_t>(view.ownUnitCount()));
    if (_personality) {
      _log("Personality: " + _personality->character.name);
      _log("  Aggression: " + formatReal(_personality->strategy.aggressionLevel));
      _log("  Champion Priority: " + formatReal(_personality->targeting.championPriority));
      _log(fmt::format("  Timing: {} game",
                       kAITimingPhaseTable.name(_personality->timing.getPhaseForTurn(state.turnNumber))));
    }
    if (_config.mode == AIMode::skip) {
      _log("Skip mode - doing nothing");
      co_await _pause(_config.delayMs);
      _log("Skip mode complete");
    } else {
      co_await _processMainPhaseActions();
      // The main phase ends once every spell played in it has done all it does.
      co_await gameManager.spellEffectExecutor->whenEffectsSettled();
      // The wait for the effects does not belong to _delays, so disposal during it shows only
      // through this check.
      _stopIfDisposed();
      co_await _pause(_config.delayMs / 2);
      AIDecisionLogger::logTurnEnd();
    }
  } catch (const Stopped&) {
  } catch (...) {
    // Kept rather than logged here, so that the processing flag is cleared before anything else
    // can throw.
    failure = std::current_exception();
  }
  // The flag is cleared whatever happened, even should the error line itself fail.
  _isProcessing = false;
  // Should writing the error line throw, the closing line is still logged before that new
  // exception goes on to the caller.
  if (failure) {
    try {
      _logError("Exception during processTurn", _errorText(failure));
    } catch (...) {
      _log("Processing flag reset to false");
      throw;
    }
  }
  _log("Processing flag reset to false");
}

Task<void> AIController::_processMainPhaseActions() {
  AIDecisionLogger::logPhaseStart("Main Phase Actions");
  std::exception_ptr failure;
  try {
    // Passive mode leaves before the goals are updated, so the units keep the plans they had.
    if (_config.mode == AIMode::passive) {
      _log("Passive mode - doing nothing");
      co_await _pause(_config.delayMs);
      co_return;
    }
    PlayerState& playerState = _state().getPlayerState(aiPlayer);
    // Goals are refreshed from the board as it stands before the first step; what the steps change
    // later is not fed back into them here.
    _goalManager.updateGoals(AIBoardView(_state(), aiPlayer), personality());
    AIDecisionLogger::logHandContents(playerState.hand);

    co_await _tryDemolishWalls();
    AIDecisionLogger::logPhaseStart("Summon Phase");
    co_await _trySummonUnits(playerState);
    AIDecisionLogger::logPhaseStart("Spell Phase");
    co_await _tryCastSpells(playerState);
    AIDecisionLogger::logPhaseStart("Item Phase");
    co_await _tryPlayItems(playerState);
    AIDecisionLogger::logPhaseStart("Trap Phase");
    co_await _tryPlaceTraps(playerState);
    AIDecisionLogger::logPhaseStart("Socket Phase");
    co_await _trySocketCards(playerState);
    AIDecisionLogger::logPhaseStart("Activated Ability Phase");
    co_await _tryActivatedAbilities(playerState);

    AIDecisionLogger::logPhaseEnd();
  } catch (const Stopped&) {
    // Stopped must be let through ahead of the catch-all below, which would log it as an error and
    // let the turn go on to its closing wait.
    throw;
  } catch (...) {
    failure = std::current_exception();
  }
  // The remaining steps are skipped; the turn goes on with its closing wait.
  if (failure) _logError("Exception during main phase actions", _errorText(failure));
}

// --- Acting ---------------------------------------------------------------------------------------------

Task<bool> AIController::_playCard(const CardRef& card, CardActivationTargets targets) {
  CardActivationExecutor& executor = *gameManager.cardActivationExecutor;
  if (const auto refusal = executor.startActivation(card, std::move(targets))) {
    _log("  -> Activation failed: " + *refusal);
    co_return false;
  }
  // Taken before the first suspension, because other plays may become current or join the queue
  // while this coroutine waits.
  const CardActivationRef started = _startedActivation();
  _log("  -> Activation started, waiting for display...");
  co_await gameManager.activationManager->waitForDisplayComplete();
  _stopIfDisposed();
  co_await _pause(kResolveDelayMs);
  // No error also covers a play that is no longer pending, so the caller gets true for it.
  if (const auto error = _resolveStarted(started)) {
    _log("  -> Resolution failed: " + *error);
    co_return false;
  }
  co_return true;
}

CardActivationRef AIController::_startedActivation() const {
  const CardActivationManager& activations = *gameManager.activationManager;
  const std::deque<CardActivationRef>& queued = activations.pendingActivations();
  // A non-empty queue means the newest play is at its back; otherwise the start made it the
  // current one.
  return queued.empty() ? activations.currentActivation() : queued.back();
}

std::optional<std::string> AIController::_resolveStarted(const CardActivationRef& started) {
  const CardActivationManager& activations = *gameManager.activationManager;
  const std::deque<CardActivationRef>& queued = activations.pendingActivations();
  const bool waiting = started != nullptr && (activations.currentActivation() == started ||
                                              std::find(queued.begin(), queued.end(), started) != queued.end());
  // A null play counts as not waiting, so resolve() is not called for it. The search covers the
  // queue as well as the current play, since the play may still be in line behind another.
  if (!waiting) return std::nullopt;
  return gameManager.cardActivationExecutor->resolve();
}

// Searches the hand afresh on each call, since an index taken earlier can shift once cards leave
// the hand.
int AIController::_handIndexOf(const CardRef& card) const {
  const std::vector<CardRef>& hand = _state().getPlayerState(aiPlayer).hand;
  for (std::size_t i = 0; i < hand.size(); ++i)
    if (hand[i] == card) return static_cast<int>(i);
  return -1;
}

void AIController::_report(const GameActionMessage& message) {
  if (onActionTaken) onActionTaken(message);
}

// --- Pacing ------------------------------------------------------------------------------------------

Task<void> AIController::_delay(std::int64_t ms) {
  // Unlike _pause, this returns normally after disposal, so a caller using it directly must check
  // for disposal itself before acting.
  if (ms <= 0 || _disposed) co_return;
  co_await _delays->wait(_scaled(ms));
}

// The first check catches a disposal that happened during some other wait, the second one that cut
// this wait short. Both throw Stopped, even when ms is 0.
Task<void> AIController::_pause(std::int64_t ms) {
  _stopIfDisposed();
  co_await _delay(ms);
  _stopIfDisposed();
}

std::int64_t AIController::_scaled(std::int64_t ms) const { return gameManager.scaledDuration(ms); }

void AIController::_stopIfDisposed() const {
  if (_disposed) throw Stopped{};
}

// --- Shared reads -----------------------------------------------------------------------------------

GameState& AIController::_state() const { return *gameManager.gameState; }

// Returned by reference so that each draw advances the match's own generator; drawing from a copy
// would repeat the same numbers.
Random& AIController::_random() const { return _state().context().generators().ai[aiPlayer]; }

std::int64_t AIController::_calculateKarmaScore(std::span<const CardRef> cards) { return karmaScore(cards); }

bool AIController::_canReachPosition(const Position& start, const Position& target, const AIBoardView& view, int height,
                                     int width) {
  return AITactics::canReachPosition(start, target, view, height, width);
}

// Rethrowing is the way to get at the type behind an exception_ptr. The pointer must not be null,
// which callers ensure by testing it or by taking it inside a catch block.
std::string AIController::_errorText(const std::exception_ptr& error) {
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& exception) {
    return exception.what();
  } catch (...) {
    return "unknown error";
  }
}

void AIController::_log(std::string_view message) { AIDecisionLogger::log(message); }

void AIController::_logError(std::string_view message, std::string_view error) {
  AIDecisionLogger::logError(message, error);
}

}  // namespace zv
