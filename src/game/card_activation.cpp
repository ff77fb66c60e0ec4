/*
 * Announces card plays one at a time and holds back those started meanwhile. startActivation makes
 * a play current or queues it; resolveCurrentActivation reports the current one and pulls in the
 * next. An activation that becomes current gets a fresh display completion in _makeCurrent, which
 * signalDisplayComplete or reset completes and waitForDisplayComplete waits on with a time limit.
 * What a viewer may learn of a summon is asked through a CellVisibility, which the GameState
 * overloads build from the match.
 */
#include "game/card_activation.h"

#include <utility>

#include "core/async/wait.h"
#include "core/log/log.h"
#include "game/game_state.h"

namespace zv {

namespace {

// The future and the log channel come by value, so the coroutine frame owns them while suspended;
// the scheduler stays a reference and must outlive the wait.
Task<void> waitForDisplay(Scheduler& scheduler, Future<> display, std::int64_t timeoutMs, log::Channel log) {
  const bool signalled = co_await waitWithTimeout(scheduler, std::move(display), timeoutMs);
  if (!signalled) log.info("[CardActivationManager] waitForDisplayComplete timed out after 5s");
}

Task<void> doneAtOnce() { co_return; }

// Captures the state by reference, so the result must not outlive it; the callers here use it
// within one call.
CellVisibility visibilityIn(const GameState& state) {
  return [&state](const Position& cell, Player viewer) { return state.isVisibleTo(cell, viewer); };
}

}  // namespace

bool CardActivation::canOpponentSeeTarget(const CellVisibility& isVisibleTo) const {
  if (type != CardActivationType::summon) return true;
  return targetPosition && isVisibleTo(*targetPosition, opponent());
}

bool CardActivation::canOpponentRespond(const CellVisibility& isVisibleTo) const {
  return canOpponentSeeTarget(isVisibleTo);
}

bool CardActivation::canOpponentSeeTarget(const GameState& state) const {
  return canOpponentSeeTarget(visibilityIn(state));
}

bool CardActivation::canOpponentRespond(const GameState& state) const {
  return canOpponentRespond(visibilityIn(state));
}

CardActivationRef CardActivationManager::startActivation(Player player, CardRef card, CardActivationType type,
                                                         CardActivationTargets targets) {
  auto activation = std::make_shared<const CardActivation>(std::move(card), player, type, std::move(targets));
  if (_currentActivation) {
    _pendingActivations.push_back(activation);
  } else {
    _makeCurrent(activation);
  }
  return activation;
}

void CardActivationManager::resolveCurrentActivation() {
  if (!_currentActivation) return;
  // Keeps the activation alive through the callback and lets its identity be compared afterwards.
  const auto resolved = _currentActivation;
  if (onActivationResolved) onActivationResolved(resolved);
  // The callback may itself have resolved or reset; then the queue has already moved on.
  if (_currentActivation != resolved) return;
  _currentActivation = nullptr;
  if (_pendingActivations.empty()) return;
  auto next = std::move(_pendingActivations.front());
  // Leaves the queue before _makeCurrent runs a callback that may itself start, resolve or reset.
  _pendingActivations.pop_front();
  _makeCurrent(std::move(next));
}

// Not a coroutine itself: the future is taken at the call, so the wait belongs to the display open
// at that moment.
Task<void> CardActivationManager::waitForDisplayComplete() {
  if (!hasOpenDisplay()) return doneAtOnce();
  return waitForDisplay(_scheduler, _displayCompleter->future(), kDisplayWaitTimeoutMs, _log);
}

void CardActivationManager::signalDisplayComplete() {
  if (hasOpenDisplay()) _displayCompleter->complete();
}

void CardActivationManager::reset() {
  _currentActivation = nullptr;
  _pendingActivations.clear();
  // Taken out before it is completed, so whatever runs on completion finds the manager already
  // empty.
  auto display = std::exchange(_displayCompleter, std::nullopt);
  if (display && !display->isCompleted()) display->complete();
}

std::optional<CardActivationDisplayInfo> CardActivationManager::getDisplayInfo(const CellVisibility& isVisibleTo,
                                                                               Player viewer) const {
  if (!_currentActivation) return std::nullopt;
  const auto& activation = *_currentActivation;
  const bool isOwner = viewer == activation.player;
  bool targetVisible = true;
  if (activation.type == CardActivationType::summon && !isOwner) {
    targetVisible = activation.targetPosition && isVisibleTo(*activation.targetPosition, viewer);
  }
  return CardActivationDisplayInfo{.card = activation.card,
                                   .type = activation.type,
                                   .targetVisible = targetVisible,
                                   .targetPosition = targetVisible ? activation.targetPosition : std::nullopt};
}

std::optional<CardActivationDisplayInfo> CardActivationManager::getDisplayInfo(const GameState& state,
                                                                               Player viewer) const {
  return getDisplayInfo(visibilityIn(state), viewer);
}

void CardActivationManager::_makeCurrent(CardActivationRef activation) {
  _currentActivation = std::move(activation);
  // Opened before the callback, which can therefore already wait on or signal this play's display.
  _displayCompleter.emplace();
  const auto current = _currentActivation;  // the callback may reset the manager
  if (onActivationStarted) onActivationStarted(current);
}

}  // namespace zv
