#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "core/async/completer.h"
#include "core/async/scheduler.h"
#include "core/async/task.h"
#include "core/log/log.h"
#include "game/chain/chain_enums.h"
#include "game/chain/response_manager.h"
#include "game/chain/response_window.h"
#include "game/core/models/game_enums.h"

namespace zv {

// The turn loop's side of the phase response windows: it asks the response manager for a window
// at a phase point and waits until the window closes. After each window opens, and after every
// answer that leaves it open, it passes for the priority holder as a later step whenever that side
// cannot answer: a computer side (or one that no screen plays), or a side with nothing left to
// offer. A human holder with offers keeps the window open until it activates or passes. The turn
// manager owns one, over the match's response manager, whose window, priority and log callbacks it
// takes over for its whole life.
class PhaseWindowWaiter {
 public:
  PhaseWindowWaiter(Scheduler& scheduler, ResponseManager& responseManager);
  // Gives the response manager's callbacks back.
  ~PhaseWindowWaiter();
  // The response manager's callbacks point at this waiter.
  PhaseWindowWaiter(const PhaseWindowWaiter&) = delete;
  PhaseWindowWaiter& operator=(const PhaseWindowWaiter&) = delete;

  // Whether the side is played by the computer, or by no screen at all; unset counts as false.
  std::function<bool(Player)> isPlayerAI;
  // Whether every window is passed at once, whoever holds it and whatever it offers; unset counts
  // as false.
  std::function<bool()> passesEveryWindow;
  // Receives the response manager's lines.
  log::Relay onLog;

  // Opens the point's window and waits until it has closed; returns at once when none opens, and
  // fails with AsyncError when the waiter is disposed meanwhile.
  Task<void> openPhaseResponseWindow(PhaseResponsePoint point);
  // Waits until the open window closes; at once when none is open.
  Task<void> waitForResponseWindow();
  // Passes for the priority holder while it cannot answer and a window is open.
  void autoPassResponseWindowIfNeeded();
  // Closes the open window, which ends a pending wait.
  void reset();
  // Ends every pending wait with an error; no later pass runs.
  void dispose();

 private:
  void _handleResponseWindowOpened();
  void _handleResponseWindowClosed();
  void _scheduleAutoPass();

  Scheduler& _scheduler;
  ResponseManager& _responseManager;
  std::optional<Completer<void>> _windowClosed;
  bool _autoPassScheduled = false;
  bool _disposed = false;
  // Later steps hold it weakly, so that one posted before destruction does nothing.
  std::shared_ptr<PhaseWindowWaiter*> _self;
};

}  // namespace zv
