#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "animation/animation_orchestrator.h"
#include "animation/animation_queue.h"
#include "core/async/completer.h"
#include "core/async/delay_group.h"
#include "core/async/task.h"
#include "core/async/task_scope.h"
#include "core/log/log.h"
#include "game/core/models/position.h"
#include "game/core/models/unit_on_board.h"
#include "game/orchestration/ports/match_animator.h"
#include "models/card_model.h"
#include "vfx/vfx_controller.h"

namespace zv {

// The animations the match engine plays for its board events (summon, level-up, attack, death),
// each registered in the match's animation queue under a label until it ends, so that the engine
// can start them, go on, and wait for all of them at fixed points. The attack and death animations
// call back into the match at their moment of impact and are awaited; the others run on their own.
// Every entry completes exactly once, whichever way its animation ends. Waits are scaled by the
// match's speed; a disposal ends them at once and plays nothing more.
class GameAnimationHelper final : public MatchAnimator {
 public:
  static constexpr std::int64_t kSummonWaitMs = 600;
  static constexpr std::int64_t kDeathWaitMs = 500;
  // How long a melee hit of a plain attack shows before its impact effects.
  static constexpr std::int64_t kMeleeImpactWaitMs = 300;
  // How long a plain attack's impact shows before its entry completes.
  static constexpr std::int64_t kImpactSettleMs = 200;
  // The projectile speed of a plain attack whose card's attack record names none.
  static constexpr double kDefaultProjectileSpeed = 500.0;

  // Null `speed` plays at the nominal durations.
  GameAnimationHelper(std::shared_ptr<VfxController> vfx, AnimationSpeed speed);
  // Its queue, orchestrator and running sequences report back to it.
  GameAnimationHelper(const GameAnimationHelper&) = delete;
  GameAnimationHelper& operator=(const GameAnimationHelper&) = delete;
  ~GameAnimationHelper() override;

  // Receives every log line, "[GameAnimationHelper] " in front, the queue's and the orchestrator's
  // included (their own tag follows). Unset: silent.
  void setLogCallback(log::Relay callback);

  // The card's summon effect at the cell ("summon" in its vfx_config, else the karma's), held for
  // its duration. Runs on its own; the future settles when its entry completes.
  Future<void> playSummonVfx(CardRef card, Position position) override;
  // The level-up effect at the unit's anchor; waits for nothing.
  void playLevelUpVfx(const UnitOnBoard& unit) override;
  // The orchestrated death; `onDeath` is called where the unit should leave the board.
  Task<void> playDeathAnimation(std::function<void()> onDeath, std::shared_ptr<const UnitOnBoard> unit) override;
  // The orchestrated attack; `onHit` is called at the moment of impact.
  Task<void> playAttackAnimation(std::shared_ptr<const UnitOnBoard> attacker, std::optional<std::string> manifest,
                                 std::function<void()> onHit, std::shared_ptr<const UnitOnBoard> defender) override;
  // The death effect of a plain attack ("death" in the card's vfx_config, else "death_fade").
  Future<void> playDeathVfx(CardRef card, Position position) override;
  // The attack effect of a plain attack, then the equipped items' effects (by Sun or Moon cycle)
  // and the impact at the target. A projectile's impact waits for it to land. Nothing at all for
  // an attacker whose card has no stats.
  Future<void> playAttackVfx(std::shared_ptr<const UnitOnBoard> attacker, Position target, bool sunPhase) override;

  // Until every animation registered now has completed, or the queue's time limit.
  Task<void> waitForAllAnimations() override;
  bool hasActiveAnimations() const override { return _queue.hasActiveAnimations(); }
  std::vector<std::string> activeLabels() const override { return _queue.activeLabels(); }
  AnimationQueue& queue() { return _queue; }
  AnimationOrchestrator& orchestrator() { return *_orchestrator; }

  // Ends every running animation now (each entry completes, each callback still runs) and plays
  // nothing afterwards.
  void dispose();

 private:
  // A "summon", "death" or "level_up" object of a card's vfx_config.
  struct ConfigEntry {
    std::optional<std::string> vfxId{};
    std::optional<std::int64_t> durationMs{};
  };
  // Null when the card has no such entry; an entry of the wrong kind is logged with the card and
  // the key and counts as absent, so a bad card still gets its default effect and wait.
  std::optional<ConfigEntry> _readEntry(const CardModel& card, std::string_view key) const;

  Task<void> _summonSequence(Completer<void> entry, CardRef card, Position position);
  Task<void> _deathVfxSequence(Completer<void> entry, CardRef card, Position position);
  Task<void> _attackVfxSequence(Completer<void> entry, std::shared_ptr<const UnitOnBoard> attacker, Position target,
                                bool sunPhase);
  void _playEquippedItemAttackVfx(const UnitOnBoard& attacker, const Position& target, bool sunPhase);
  // Starts a sequence that nobody needs to await; the future carries its end or its failure.
  Future<void> _start(Task<void> sequence, std::string label);
  Task<void> _settle(Task<void> sequence, Completer<void> done, std::string label);
  Task<void> _delayMs(std::int64_t ms);
  void _play(const std::string& effectId, const Position& target, std::optional<Position> source = std::nullopt);
  void _log(std::string_view text) const;

  std::shared_ptr<VfxController> _vfx;
  AnimationSpeed _speed;
  std::shared_ptr<AnimationOrchestrator> _orchestrator;
  AnimationQueue _queue;
  log::Relay _onLog;
  DelayGroup _delays;
  bool _disposed = false;
  // Last, so that a running sequence goes before anything it touches.
  TaskScope _running;
};

}  // namespace zv
