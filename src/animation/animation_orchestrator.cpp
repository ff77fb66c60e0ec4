/*
 * Plays a card's attack, death and socket effects as coroutines that start effects on the VFX
 * controller and wait between them. Each sequence reads its stages from the card's own config and
 * calls the caller's callback at the moment of the hit or death, at once if the config has no such
 * stage. The waits pass through one helper that scales them by the speed function. Disposal sets a
 * flag that is checked before an effect starts, and releases the pending waits. A mutex-guarded
 * slot publishes an orchestrator to others without keeping it alive.
 */
#include "animation/animation_orchestrator.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include <fmt/format.h>

#include "config/animation_config.h"

namespace zv {
namespace {

constexpr std::string_view kAnimationOrchestratorTag = "[AnimationOrchestrator] ";

std::string manifestText(const std::optional<std::string>& manifest) { return manifest.value_or("null"); }

}  // namespace

// The returned function owns a config of its own, shared among its copies, so the app-wide speed
// setting does not affect it.
AnimationSpeed fixedAnimationSpeed(double multiplier) {
  auto config = std::make_shared<AnimationConfig>();
  config->setSpeedMultiplier(multiplier);
  return [config](std::int64_t ms) { return config->getScaledDuration(ms); };
}

AnimationSpeed appAnimationSpeed() {
  // The shared config is asked at each call, so a changed speed applies from the next wait on.
  return [](std::int64_t ms) { return AnimationConfig::instance().getScaledDuration(ms); };
}

std::int64_t projectileTravelMs(const Position& from, const Position& to, double speed) {
  // Written as a negation so that NaN is caught along with zero and negative speeds.
  if (!(speed > 0.0)) return kMinProjectileTravelMs;
  // Converted before subtracting, so far-apart cells cannot overflow an integer. The distance is a
  // straight line: 3 rows and 4 columns make 5 tiles.
  const double rows = static_cast<double>(to.row) - static_cast<double>(from.row);
  const double cols = static_cast<double>(to.col) - static_cast<double>(from.col);
  const double tiles = std::sqrt(rows * rows + cols * cols);
  // Held to the range before it becomes an integer, so that a tiny speed cannot overflow.
  const double ms = std::round(kUnitsPerTile * tiles / speed * 1000.0);
  const double held =
      std::clamp(ms, static_cast<double>(kMinProjectileTravelMs), static_cast<double>(kMaxProjectileTravelMs));
  return static_cast<std::int64_t>(held);
}

// `vfx` must not be null, as its scheduler is taken here for the delays. An empty speed function
// is replaced by a fixed one.
AnimationOrchestrator::AnimationOrchestrator(std::shared_ptr<VfxController> vfx, AnimationSpeed speed)
    : _vfx(std::move(vfx)), _speed(speed ? std::move(speed) : fixedAnimationSpeed()), _delays(_vfx->scheduler()) {}

AnimationOrchestrator::~AnimationOrchestrator() { dispose(); }

void AnimationOrchestrator::setLogCallback(log::Relay callback) { _onLog = std::move(callback); }

// The arguments are taken by value because the coroutine uses them after it has been suspended,
// when the caller's own may be gone.
Task<void> AnimationOrchestrator::playAttack(std::shared_ptr<const UnitOnBoard> attacker,
                                             std::optional<std::string> manifest, std::function<void()> onHit,
                                             std::shared_ptr<const UnitOnBoard> defender) {
  const auto config = _configOf(*attacker->card);
  _onLog.tagged(kAnimationOrchestratorTag, "playAttack: {} \u2192 {} (manifest={})", attacker->card->name,
                defender->card->name, manifestText(manifest));
  std::optional<std::string_view> manifestKey;
  if (manifest) manifestKey = *manifest;
  const auto record = config.getAttackForManifest(manifestKey);
  if (!record) {
    if (onHit) onHit();
    co_return;
  }
  if (!record->projectile) {
    _play(record->vfxId, defender->position);
    // The hit falls in the middle of the effect. Integer division drops an odd millisecond: 301
    // gives two waits of 150.
    const std::int64_t half = record->durationMs / 2;
    co_await _delayMs(half);
    if (onHit) onHit();
    co_await _delayMs(half);
  } else {
    // With a projectile the record's effect plays at the attacker, and the hit waits for the
    // flight time instead of the record's duration.
    _play(record->vfxId, attacker->position);
    co_await _playProjectilePhase(*record->projectile, attacker->position, defender->position);
    if (onHit) onHit();
  }
  _log("playAttack complete");
}

Task<void> AnimationOrchestrator::playDeath(std::function<void()> onDeath, std::shared_ptr<const UnitOnBoard> unit) {
  const auto config = _configOf(*unit->card);
  // Copied before the wait, so the corpse effect appears where the death was played even if the
  // unit's position changes meanwhile.
  const Position anchor = unit->position;
  _onLog.tagged(kAnimationOrchestratorTag, "playDeath: {} at {}", unit->card->name, anchor.toString());
  if (!config.death) {
    if (onDeath) onDeath();
    co_return;
  }
  _play(config.death->vfxId, anchor);
  co_await _delayMs(config.death->durationMs);
  if (onDeath) onDeath();
  if (config.death->corpseVfxId) _play(*config.death->corpseVfxId, anchor);
  _log("playDeath complete");
}

Task<void> AnimationOrchestrator::playSocketActivation(CardRef card, std::optional<Position> source,
                                                       std::vector<Position> targets) {
  // The stages run one after another, socket, tether, then passive, and one missing from the
  // config takes no time. The passive effects are started but not waited for.
  const auto config = _configOf(*card);
  _onLog.tagged(kAnimationOrchestratorTag, "playSocketActivation: {} (source={}, {} target(s))", card->name,
                source ? source->toString() : std::string("null"), targets.size());

  if (config.socket) {
    _playAt(config.socket->vfxId, source);
    co_await _delayMs(config.socket->durationMs);
  }

  if (config.tether && source && !targets.empty()) {
    const auto& tether = *config.tether;
    for (std::size_t i = 0; i < targets.size(); ++i) {
      _play(tether.vfxId, targets[i], *source);
      // The stagger falls between targets, not after the last. With three targets, a stagger of
      // 100 and a duration of 400, the tethers start at 0, 100 and 200 and the stage ends at 600,
      // before speed scaling.
      if (i + 1 < targets.size() && tether.staggerMs > 0) co_await _delayMs(tether.staggerMs);
    }
    co_await _delayMs(tether.durationMs);
  }

  if (config.passive) {
    if (targets.empty()) {
      _playAt(config.passive->vfxId, source);
    } else {
      for (const auto& target : targets) _play(config.passive->vfxId, target);
    }
  }
  _log("playSocketActivation complete: " + card->name);
}

void AnimationOrchestrator::dispose() {
  // Set before the release, so that a sequence running on after its wait starts no further
  // effects. The destructor calls this again after an explicit dispose.
  _disposed = true;
  _delays.releaseAll();
}

Task<void> AnimationOrchestrator::_playProjectilePhase(ProjectileAnimation projectile, Position from, Position to) {
  _onLog.tagged(kAnimationOrchestratorTag, "  Projectile phase: {} from {} to {}", projectile.vfxId, from.toString(),
                to.toString());
  if (!_disposed) _vfx->playProjectile(projectile.vfxId, from, to);
  co_await _delayMs(projectileTravelMs(from, to, projectile.speed));
}

Task<void> AnimationOrchestrator::_delayMs(std::int64_t ms) { co_await _delays.wait(_speed(ms)); }

CardAnimationConfig AnimationOrchestrator::_configOf(const CardModel& card) const {
  std::string error;
  auto config = CardAnimationConfig::tryFromJson(card.vfxConfig, &error);
  if (!config) {
    _onLog.tagged(kAnimationOrchestratorTag, "Bad vfx_config of {}: {} - playing no animation", card.id, error);
    // An unreadable config counts as an empty one, so the attack and death callbacks still run.
    return CardAnimationConfig{};
  }
  return std::move(*config);
}

void AnimationOrchestrator::_play(const std::string& effectId, const Position& target, std::optional<Position> source) {
  if (_disposed) return;
  _vfx->play(effectId, target, std::move(source));
}

void AnimationOrchestrator::_playAt(const std::string& effectId, const std::optional<Position>& cell) {
  if (_disposed) return;
  // Without a cell the effect still starts (its sounds and screen effects run); the renderer
  // decides where, if anywhere, to draw it.
  _vfx->playEffect(VfxPlayRequest{.effectId = effectId,
                                  .source = std::nullopt,
                                  .target = cell,
                                  .targetUnitId = std::nullopt,
                                  .suit = std::nullopt});
}

// The text is passed as an argument, not as the format, so braces in a card name are harmless.
void AnimationOrchestrator::_log(std::string_view text) const { _onLog.tagged(kAnimationOrchestratorTag, "{}", text); }

AnimationOrchestratorSlot& AnimationOrchestratorSlot::instance() {
  static AnimationOrchestratorSlot slot;
  return slot;
}

void AnimationOrchestratorSlot::publish(const std::shared_ptr<AnimationOrchestrator>& orchestrator) {
  const std::lock_guard lock(_mutex);
  // Only a weak reference is kept; the owner decides how long the orchestrator lives.
  _published = orchestrator;
}

void AnimationOrchestratorSlot::clear(const AnimationOrchestrator* orchestrator) {
  const std::lock_guard lock(_mutex);
  const auto published = _published.lock();
  // Clears the slot only for the orchestrator it holds or for one already gone, so an older one
  // that clears late does not remove its successor.
  if (!published || published.get() == orchestrator) _published.reset();
}

std::shared_ptr<AnimationOrchestrator> AnimationOrchestratorSlot::current() const {
  const std::lock_guard lock(_mutex);
  auto published = _published.lock();
  // A disposed orchestrator counts as absent even while its owner still holds it.
  if (published && published->isDisposed()) return nullptr;
  return published;
}

}  // namespace zv
