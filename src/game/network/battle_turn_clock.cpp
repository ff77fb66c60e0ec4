/*
 * Counts down one unit's turn with a chain of one-shot timers, each set from the time left to a
 * fixed deadline, so a late tick does not delay the later ones. A callback may stop or restart the
 * clock, so the state is checked again after each one.
 */
#include "game/network/battle_turn_clock.h"

#include <algorithm>
#include <utility>

#include "game/game_state.h"
#include "game/log/game_action_log.h"

namespace zv {
namespace {

std::int64_t secondsRoundedUp(std::int64_t ms) {
  return (ms + BattleTurnClock::kSecondMs - 1) / BattleTurnClock::kSecondMs;
}

}  // namespace

void logBattleTurnTimedOut(GameState& match, const UnitOnBoard& unit) {
  if (!match.actionLog || !unit.card) return;
  match.actionLog->log(ActionCategory::other, unit.card->name + " waits: time ran out",
                       {.card = unit.card, .side = unit.owner.value_or(Player::player1)});
}

void BattleTurnClock::start(UnitRef unit, std::int64_t limitMs) {
  _unit = std::move(unit);
  _deadlineMs = _scheduler.now() + limitMs;
  _runOut = false;
  _scheduleNext();
}

void BattleTurnClock::stop() {
  _timer.cancel();
  _unit = nullptr;
  _runOut = false;
}

std::optional<int> BattleTurnClock::shownSecondsLeft() const {
  if (!_unit) return std::nullopt;
  if (_runOut) return 0;
  const std::int64_t left = _deadlineMs - _scheduler.now();
  if (left > kShownMs) return std::nullopt;
  // The floor of 1 keeps 0 for a clock whose final tick has run, even when the deadline has just
  // passed.
  return static_cast<int>(secondsRoundedUp(std::max<std::int64_t>(left, 1)));
}

void BattleTurnClock::_tick() {
  if (!_unit) return;
  if (_deadlineMs - _scheduler.now() > 0) {
    if (onShownChange) onShownChange();
    // The owner may have stopped or restarted the clock meanwhile.
    if (_unit && !_timer.isActive()) _scheduleNext();
    return;
  }
  // This copy shows whether onShownChange stopped the clock or started it for another unit; a
  // restart for the same unit shows in _runOut, which start clears.
  const UnitRef ran = _unit;
  _runOut = true;
  if (onShownChange) onShownChange();
  if (_unit == ran && _runOut && onRunOut) onRunOut();
}

void BattleTurnClock::_scheduleNext() {
  const std::int64_t left = _deadlineMs - _scheduler.now();
  if (left <= 0) {
    _timer = Timer::oneShot(_scheduler, 0, [this] { _tick(); });
    return;
  }
  // First the moment the last ten seconds begin, then each second the shown number drops.
  const std::int64_t delay = left > kShownMs ? left - kShownMs : left - (secondsRoundedUp(left) - 1) * kSecondMs;
  // With 30000 ms left the delay is 20000; at 10000 it is 1000, and after a late tick at 8950 it
  // is 950, back on the whole second.
  _timer = Timer::oneShot(_scheduler, delay, [this] { _tick(); });
}

}  // namespace zv
