#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/async/completer.h"
#include "core/async/task.h"
#include "game/core/models/position.h"
#include "game/core/models/unit_on_board.h"
#include "models/card_model.h"

namespace zv {

// The match's animations as the executors see them: one play per board event, each registered
// until it ends so that the turn loop can wait for all of them. The attack and death plays call
// back into the match at their moment of impact and are awaited; the others run on their own and
// hand back a future of their end. The animation helper implements this; tests record the calls.
class MatchAnimator {
 public:
  virtual ~MatchAnimator() = default;

  virtual Future<void> playSummonVfx(CardRef card, Position position) = 0;
  virtual void playLevelUpVfx(const UnitOnBoard& unit) = 0;
  // `onDeath` is called where the unit should leave the board.
  virtual Task<void> playDeathAnimation(std::function<void()> onDeath, std::shared_ptr<const UnitOnBoard> unit) = 0;
  // `onHit` is called at the moment of impact; `manifest` is the attack's damage type, if one was chosen.
  virtual Task<void> playAttackAnimation(std::shared_ptr<const UnitOnBoard> attacker,
                                         std::optional<std::string> manifest, std::function<void()> onHit,
                                         std::shared_ptr<const UnitOnBoard> defender) = 0;
  virtual Future<void> playDeathVfx(CardRef card, Position position) = 0;
  // `sunPhase`: a Sun cycle, ((cycle - 1) mod 6) < 3.
  virtual Future<void> playAttackVfx(std::shared_ptr<const UnitOnBoard> attacker, Position target, bool sunPhase) = 0;

  // Until every animation registered now has ended, or the wait's time limit.
  virtual Task<void> waitForAllAnimations() = 0;
  virtual bool hasActiveAnimations() const = 0;
  virtual std::vector<std::string> activeLabels() const = 0;
};

}  // namespace zv
