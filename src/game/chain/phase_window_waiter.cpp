/*
 * Turns the response manager's callbacks into scheduler steps and lets coroutines wait for a
 * window to close. Opening a window or moving priority posts an automatic pass; closing one posts
 * the completion of _windowClosed, which resumes the waiters. Each posted step checks the state
 * again when it runs, since the waiter may have been disposed or destroyed in between. The
 * response manager must outlive the waiter, because the destructor clears its callbacks.
 */
#include "game/chain/phase_window_waiter.h"

#include <utility>

#include "core/log/log.h"
#include "game/game_state.h"

namespace zv {

PhaseWindowWaiter::PhaseWindowWaiter(Scheduler& scheduler, ResponseManager& responseManager)
    : _scheduler(scheduler), _responseManager(responseManager), _self(std::make_shared<PhaseWindowWaiter*>(this)) {
  _responseManager.onWindowOpened = [this](ResponseWindow&) { _handleResponseWindowOpened(); };
  _responseManager.onWindowClosed = [this] { _handleResponseWindowClosed(); };
  _responseManager.onPriorityChanged = [this](ResponseWindow&) { _scheduleAutoPass(); };
  _responseManager.onLog = log::Relay::through(onLog);
}

PhaseWindowWaiter::~PhaseWindowWaiter() {
  _responseManager.onWindowOpened = nullptr;
  _responseManager.onWindowClosed = nullptr;
  _responseManager.onPriorityChanged = nullptr;
  _responseManager.onLog = nullptr;
}

Task<void> PhaseWindowWaiter::openPhaseResponseWindow(PhaseResponsePoint point) {
  if (_disposed) co_return;
  _responseManager.openPhaseResponseWindow(point);
  co_await waitForResponseWindow();
}

Task<void> PhaseWindowWaiter::waitForResponseWindow() {
  if (_disposed || !_responseManager.hasActiveWindow()) co_return;
  // A completer still pending is reused, so several waiters share one close; a completed one
  // cannot complete again and is replaced.
  if (!_windowClosed || _windowClosed->isCompleted()) _windowClosed.emplace();
  const auto closed = _windowClosed->future();
  co_await closed;
}

void PhaseWindowWaiter::autoPassResponseWindowIfNeeded() {
  // Each pass can hand priority to the other side, so the window and its holder are read afresh
  // every round until the window closes or a holder has something usable.
  while (!_disposed) {
    const auto window = _responseManager.activeWindow();
    if (!window) return;
    const Player holder = window->priorityPlayer;
    const bool computer = isPlayerAI && isPlayerAI(holder);
    const bool everyWindow = passesEveryWindow && passesEveryWindow();
    if (!computer && !everyWindow && !_responseManager.usableOffers(holder).empty()) return;
    const GameState* state = _responseManager.gameState;
    (state ? state->log() : log::nullChannel())
        .debug("[TurnManager] Auto-passing for {} ({})", kPlayerTable.name(holder),
               computer      ? "AI player"
               : everyWindow ? "networked match"
                             : "no available effects");
    _responseManager.passPriority();
  }
}

void PhaseWindowWaiter::reset() { _responseManager.reset(); }

void PhaseWindowWaiter::dispose() {
  if (_disposed) return;
  _disposed = true;
  if (_windowClosed && !_windowClosed->isCompleted()) {
    _windowClosed->fail("[TurnManager] Disposed while waiting for a response window");
  }
}

void PhaseWindowWaiter::_handleResponseWindowOpened() { _scheduleAutoPass(); }

void PhaseWindowWaiter::_handleResponseWindowClosed() {
  // With nobody waiting there is nothing to complete, so no step is posted.
  if (_disposed || !_windowClosed || _windowClosed->isCompleted()) return;
  // The turn loop goes on as a step of its own, not inside the pass that closed the window.
  _scheduler.post([weak = std::weak_ptr<PhaseWindowWaiter*>(_self)] {
    const auto self = weak.lock();
    if (!self) return;
    auto& waiter = **self;
    if (!waiter._disposed && waiter._windowClosed && !waiter._windowClosed->isCompleted()) {
      waiter._windowClosed->complete();
    }
  });
}

void PhaseWindowWaiter::_scheduleAutoPass() {
  // Opening and priority changes may come in quick succession; the flag folds them into one step.
  // The step clears it before passing, so a change caused by that pass can post the next one.
  if (_disposed || _autoPassScheduled) return;
  _autoPassScheduled = true;
  _scheduler.post([weak = std::weak_ptr<PhaseWindowWaiter*>(_self)] {
    const auto self = weak.lock();
    if (!self) return;
    (*self)->_autoPassScheduled = false;
    (*self)->autoPassResponseWindowIfNeeded();
  });
}

}  // namespace zv
