#pragma once

#include <cstdint>
#include <functional>
#include <optional>

#include "core/async/scheduler.h"
#include "game/core/models/unit_on_board.h"

namespace zv {

class GameState;

// How long a person has for one battle unit's turn in a networked match. The clock runs on the
// machine of the unit's owner, which lets the unit wait when it runs out; the other machine only
// applies that, and the game server's room allows a few seconds more before it decides itself.
inline constexpr std::int64_t kBattleTurnLimitMs = 30'000;

// "<unit> waits: time ran out" in the match's action log, written on every machine that lets the
// unit wait for its clock.
void logBattleTurnTimedOut(GameState& match, const UnitOnBoard& unit);

// The clock of one battle unit's turn that a person plays at this machine in a networked match. It
// runs on the match's scheduler, tells its owner of each second it shows (the last ten) and, once,
// that it has run out.
//
//   BattleTurnClock clock(scheduler);
//   clock.onRunOut = [&] { skipForTime(clock.unit()); };
//   clock.start(unit);
class BattleTurnClock {
 public:
  static constexpr std::int64_t kShownMs = 10'000;
  static constexpr std::int64_t kSecondMs = 1'000;

  // The scheduler outlives the clock.
  explicit BattleTurnClock(Scheduler& scheduler) : _scheduler(scheduler) {}
  // Its timer calls back into it.
  BattleTurnClock(const BattleTurnClock&) = delete;
  BattleTurnClock& operator=(const BattleTurnClock&) = delete;

  // Starts the whole limit for `unit`, replacing a running clock.
  void start(UnitRef unit, std::int64_t limitMs = kBattleTurnLimitMs);
  // Stops without a call back and forgets the unit.
  void stop();
  const UnitRef& unit() const { return _unit; }
  bool hasRunOut() const { return _unit != nullptr && _runOut; }
  // The whole seconds left, rounded up, while the last ten run; 0 once it has run out; none while
  // more is left or no clock runs.
  std::optional<int> shownSecondsLeft() const;

  // After each change of `shownSecondsLeft`; at zero just before `onRunOut`.
  std::function<void()> onShownChange;
  // Once, at zero.
  std::function<void()> onRunOut;

 private:
  void _tick();
  void _scheduleNext();

  Scheduler& _scheduler;
  UnitRef _unit;
  std::int64_t _deadlineMs = 0;
  bool _runOut = false;
  Timer _timer;
};

}  // namespace zv
