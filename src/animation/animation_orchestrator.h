#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/async/delay_group.h"
#include "core/async/task.h"
#include "core/log/log.h"
#include "game/core/models/position.h"
#include "game/core/models/unit_on_board.h"
#include "models/card_animation_config.h"
#include "models/card_model.h"
#include "vfx/vfx_controller.h"

namespace zv {

// How long a nominal animation wait of `ms` takes in one match: round(ms × its speed multiplier).
// A match reads its own speed; the app's follows the player's setting.
using AnimationSpeed = std::function<std::int64_t(std::int64_t)>;

// A fixed multiplier, clamped like the player's setting; a headless match plays at 1.0.
AnimationSpeed fixedAnimationSpeed(double multiplier = 1.0);
// The player's setting (the process-wide AnimationConfig), read at every wait. App-only.
AnimationSpeed appAnimationSpeed();

// A projectile needs 64 units per tile at `speed` units per second: 64 × distance ÷ speed seconds,
// rounded to whole ms and held to 100..2000 ms. A speed of zero or less (or not a number) gives
// the 100 ms floor, so a bad card can never stall an attack.
std::int64_t projectileTravelMs(const Position& from, const Position& to, double speed);
inline constexpr std::int64_t kMinProjectileTravelMs = 100;
inline constexpr std::int64_t kMaxProjectileTravelMs = 2000;
inline constexpr double kUnitsPerTile = 64.0;

// Plays the data-driven sequences of a card's animation configuration: an attack with its moment
// of impact, a death with the moment the unit leaves the board, and a socket's activation with its
// tethers to the units it reaches. The engine awaits attacks and deaths, because their callbacks
// change the match. Waits are scaled by the match's speed; a disposal ends them at once and
// nothing plays afterwards, while the callbacks still run so that the awaiting rule finishes.
class AnimationOrchestrator {
 public:
  AnimationOrchestrator(std::shared_ptr<VfxController> vfx, AnimationSpeed speed);
  AnimationOrchestrator(const AnimationOrchestrator&) = delete;  // its waits belong to it
  AnimationOrchestrator& operator=(const AnimationOrchestrator&) = delete;
  ~AnimationOrchestrator();

  // Receives every log line with "[AnimationOrchestrator] " in front; unset: silent.
  void setLogCallback(log::Relay callback);

  // Calls `onHit` at the impact: half-way through a melee record (the halves truncate), or when a
  // projectile lands; at once when the card has no attack record for the manifest nor a general one.
  Task<void> playAttack(std::shared_ptr<const UnitOnBoard> attacker, std::optional<std::string> manifest,
                        std::function<void()> onHit, std::shared_ptr<const UnitOnBoard> defender);
  // Calls `onDeath` after the death record's effect and wait (at once without a record), then
  // plays the corpse effect.
  Task<void> playDeath(std::function<void()> onDeath, std::shared_ptr<const UnitOnBoard> unit);
  // The socket effect at the source, a tether from the source to each target (staggered), then the
  // passive effect at each target (or at the source when there is none).
  Task<void> playSocketActivation(CardRef card, std::optional<Position> source, std::vector<Position> targets);

  // Ends every pending wait now; nothing plays afterwards.
  void dispose();
  bool isDisposed() const { return _disposed; }

 private:
  Task<void> _playProjectilePhase(ProjectileAnimation projectile, Position from, Position to);
  Task<void> _delayMs(std::int64_t ms);
  // The card's configuration; a bad one is logged and read as empty, so the sequence still calls
  // back into the match.
  CardAnimationConfig _configOf(const CardModel& card) const;
  void _play(const std::string& effectId, const Position& target, std::optional<Position> source = std::nullopt);
  void _playAt(const std::string& effectId, const std::optional<Position>& cell);
  void _log(std::string_view text) const;

  std::shared_ptr<VfxController> _vfx;
  AnimationSpeed _speed;
  log::Relay _onLog;
  DelayGroup _delays;
  // Read by the slot, which the app may ask from another thread than the match's.
  std::atomic<bool> _disposed = false;
};

// Where the match controller finds the orchestrator of the match on screen, to play face-up
// continuous socket activations. It holds a weak reference: the match owner publishes its
// orchestrator at construction and clears it at its disposal, so nothing plays through a disposed
// match. Each match may have its own slot; the app's shown match uses `instance`.
class AnimationOrchestratorSlot {
 public:
  AnimationOrchestratorSlot() = default;
  AnimationOrchestratorSlot(const AnimationOrchestratorSlot&) = delete;  // one published match
  AnimationOrchestratorSlot& operator=(const AnimationOrchestratorSlot&) = delete;

  static AnimationOrchestratorSlot& instance();

  // Replaces whatever was published.
  void publish(const std::shared_ptr<AnimationOrchestrator>& orchestrator);
  // Forgets `orchestrator` when it is still the published one; a newer match's stays.
  void clear(const AnimationOrchestrator* orchestrator);
  // The published orchestrator while its match lives and has not been disposed of; else null.
  std::shared_ptr<AnimationOrchestrator> current() const;

 private:
  mutable std::mutex _mutex;
  std::weak_ptr<AnimationOrchestrator> _published;
};

}  // namespace zv
