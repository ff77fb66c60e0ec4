/*
 * Turns the engine's board events into effects and timed waits. Summon, plain death and plain
 * attack register a queue entry, run a sequence in the task scope and return a future; the
 * orchestrated death and attack are coroutines that the engine awaits itself. An EntryGuard
 * completes the entry on each way out of a sequence, while a failure travels separately, to the
 * future or the awaiter. Disposal first sets a flag that silences later effects, then releases the
 * waits so that sequences can run to their end.
 */
#include "animation/game_animation_helper.h"

#include <exception>
#include <limits>
#include <utility>

#include <fmt/format.h>

#include "core/async/completer.h"
#include "core/json/json.h"

namespace zv {
namespace {

constexpr std::string_view kGameAnimationHelperTag = "[GameAnimationHelper] ";

// Completes its queue entry when the sequence ends, however it ends: normally, with an error, or
// with its frame destroyed while it waits. A completion from elsewhere (the queue's time limit) is
// left as it is.
class EntryGuard {
 public:
  explicit EntryGuard(Completer<void> entry) : _entry(std::move(entry)) {}
  EntryGuard(const EntryGuard&) = delete;  // one completion per entry
  EntryGuard& operator=(const EntryGuard&) = delete;
  // An exception unwinding the sequence also ends here, so the entry completes without an error
  // and the queue logs it as completed.
  ~EntryGuard() { complete(); }
  void complete() {
    if (!_entry.isCompleted()) _entry.complete();
  }

 private:
  Completer<void> _entry;
};

// Row 2, column 3 becomes "2_3" at the end of a queue label.
std::string cellLabel(const Position& position) { return fmt::format("{}_{}", position.row, position.col); }

// A text member, or nothing when it is missing or of another kind.
std::optional<std::string> textMember(const Json& object, std::string_view key) {
  const auto it = object.find(key);
  if (it == object.end() || !it->is_string()) return std::nullopt;
  return it->get<std::string>();
}

}  // namespace

// Members initialise in the header's order, so the orchestrator, queue and delays read `_vfx` and
// `_speed` once these are set, not the moved-from parameters. `vfx` must not be null, because its
// scheduler is taken here.
GameAnimationHelper::GameAnimationHelper(std::shared_ptr<VfxController> vfx, AnimationSpeed speed)
    : _vfx(std::move(vfx)),
      _speed(speed ? std::move(speed) : fixedAnimationSpeed()),
      _orchestrator(std::make_shared<AnimationOrchestrator>(_vfx, _speed)),
      _queue(_vfx->scheduler()),
      _delays(_vfx->scheduler()) {
  // Their lines come through this helper's, formatted only while someone keeps them.
  const log::Relay ours([this](const std::string& line) { _log(line); }, [this] { return _onLog.wants(); });
  // The relay looks up `_onLog` at each line, so a callback set later also serves the queue and
  // the orchestrator.
  _queue.setLogCallback(ours);
  _orchestrator->setLogCallback(ours);
}

// Disposal runs while the members that the sequences touch still exist. The orchestrator is held
// by shared pointer and may outlive this helper, so the relay that captured `this` is taken from
// it.
GameAnimationHelper::~GameAnimationHelper() {
  dispose();
  _orchestrator->setLogCallback(nullptr);
}

void GameAnimationHelper::setLogCallback(log::Relay callback) { _onLog = std::move(callback); }

Future<void> GameAnimationHelper::playSummonVfx(CardRef card, Position position) {
  // Registered before the sequence starts, so a wait requested right after this call counts it.
  // The label needs `card` before the next line moves it.
  auto entry = _queue.registerAnimation(fmt::format("summon_vfx_{}_{}", card->name, cellLabel(position)));
  return _start(_summonSequence(entry, std::move(card), position), "playSummonVfx");
}

Task<void> GameAnimationHelper::_summonSequence(Completer<void> entry, CardRef card, Position position) {
  EntryGuard guard(std::move(entry));
  std::optional<std::string> suit;
  if (card->stats) suit = card->stats->suit;
  // The entry's two members default separately: {"duration_ms": 900} plays "summon_default" and
  // holds 900 nominal ms. With no usable entry the karma's effect plays and the wait stays 600.
  std::int64_t waitMs = kSummonWaitMs;
  if (const auto summon = _readEntry(*card, "summon")) {
    waitMs = summon->durationMs.value_or(kSummonWaitMs);
    if (!_disposed) {
      _vfx->playEffect(VfxPlayRequest{.effectId = summon->vfxId.value_or("summon_default"),
                                      .source = std::nullopt,
                                      .target = position,
                                      .targetUnitId = std::nullopt,
                                      .suit = std::move(suit)});
    }
  } else if (!_disposed) {
    _vfx->playSummon(position, card->karma, std::move(suit));
  }
  co_await _delayMs(waitMs);
  guard.complete();
}

void GameAnimationHelper::playLevelUpVfx(const UnitOnBoard& unit) {
  _onLog.tagged(kGameAnimationHelperTag, "playLevelUpVfx: {} at {}", unit.card->name, unit.position.toString());
  // A config entry wins even when it names no effect: a white card with an empty "level_up" object
  // gets "level_up_neutral", without the object "level_up_white". A "duration_ms" has no effect
  // here.
  std::string effectId;
  if (const auto levelUp = _readEntry(*unit.card, "level_up")) {
    effectId = levelUp->vfxId.value_or("level_up_neutral");
  } else if (unit.card->karma == "white") {
    effectId = "level_up_white";
  } else if (unit.card->karma == "black") {
    effectId = "level_up_black";
  } else {
    effectId = "level_up_neutral";
  }
  _play(effectId, unit.position);
}

// An error out of the orchestrator passes on to the awaiting engine, after the guard has completed
// the entry.
Task<void> GameAnimationHelper::playDeathAnimation(std::function<void()> onDeath,
                                                   std::shared_ptr<const UnitOnBoard> unit) {
  const Position anchor = unit->position;
  _onLog.tagged(kGameAnimationHelperTag, "playDeathAnimation: {} at {}", unit->card->name, anchor.toString());
  EntryGuard guard(_queue.registerAnimation(fmt::format("death_{}_{}", unit->card->name, cellLabel(anchor))));
  co_await _orchestrator->playDeath(std::move(onDeath), std::move(unit));
  guard.complete();
}

Task<void> GameAnimationHelper::playAttackAnimation(std::shared_ptr<const UnitOnBoard> attacker,
                                                    std::optional<std::string> manifest, std::function<void()> onHit,
                                                    std::shared_ptr<const UnitOnBoard> defender) {
  _onLog.tagged(kGameAnimationHelperTag, "playAttackAnimation: {} \u2192 {} (manifest={})", attacker->card->name,
                defender->card->name, manifest.value_or("null"));
  EntryGuard guard(
      _queue.registerAnimation(fmt::format("attack_{}_to_{}", attacker->card->name, defender->card->name)));
  co_await _orchestrator->playAttack(std::move(attacker), std::move(manifest), std::move(onHit), std::move(defender));
  guard.complete();
}

Future<void> GameAnimationHelper::playDeathVfx(CardRef card, Position position) {
  auto entry = _queue.registerAnimation(fmt::format("death_vfx_{}_{}", card->name, cellLabel(position)));
  return _start(_deathVfxSequence(entry, std::move(card), position), "playDeathVfx");
}

Task<void> GameAnimationHelper::_deathVfxSequence(Completer<void> entry, CardRef card, Position position) {
  EntryGuard guard(std::move(entry));
  std::string effectId = "death_fade";
  std::int64_t waitMs = kDeathWaitMs;
  if (const auto death = _readEntry(*card, "death")) {
    effectId = death->vfxId.value_or("death_fade");
    waitMs = death->durationMs.value_or(kDeathWaitMs);
  }
  _play(effectId, position);
  co_await _delayMs(waitMs);
  guard.complete();
}

Future<void> GameAnimationHelper::playAttackVfx(std::shared_ptr<const UnitOnBoard> attacker, Position target,
                                                bool sunPhase) {
  const auto& stats = attacker->card->stats;
  // Without stats the caller gets an already completed future and the queue stays untouched.
  // `_attackVfxSequence` reads `card.stats` unchecked and relies on this return.
  if (!stats) {
    Completer<void> nothing;
    nothing.complete();
    return nothing.future();
  }
  _onLog.tagged(kGameAnimationHelperTag, "playAttackVfx: {} -> {} (vfx={}, projectile={}, sunPhase={})",
                attacker->card->name, target.toString(), stats->effectiveAttackVfxId(), stats->usesProjectile,
                sunPhase);
  auto entry = _queue.registerAnimation(fmt::format("attack_vfx_{}_{}", attacker->card->name, cellLabel(target)));
  return _start(_attackVfxSequence(entry, std::move(attacker), target, sunPhase), "playAttackVfx");
}

Task<void> GameAnimationHelper::_attackVfxSequence(Completer<void> entry, std::shared_ptr<const UnitOnBoard> attacker,
                                                   Position target, bool sunPhase) {
  EntryGuard guard(std::move(entry));
  const auto& card = *attacker->card;
  const std::string effectId = card.stats->effectiveAttackVfxId();
  const Position anchor = attacker->position;
  if (card.stats->usesProjectile) {
    if (!_disposed) _vfx->playProjectile(effectId, anchor, target);
    // The impact shows when the shot lands, at the speed the card's attack record gives it.
    double speed = kDefaultProjectileSpeed;
    std::string error;
    // An unreadable config is logged and leaves the speed at 500; a config with no attack record
    // for a null manifest, or one without a projectile, leaves it there silently.
    if (const auto config = CardAnimationConfig::tryFromJson(card.vfxConfig, &error)) {
      if (const auto attack = config->getAttackForManifest(std::nullopt); attack && attack->projectile) {
        speed = attack->projectile->speed;
      }
    } else {
      _onLog.tagged(kGameAnimationHelperTag, "Bad vfx_config of {}: {} - projectile speed {}", card.id, error,
                    kDefaultProjectileSpeed);
    }
    // Three tiles at speed 500 take 64 × 3 ÷ 500 s = 384 ms. The 100 to 2000 ms limits apply
    // before `_delayMs` scales the result to the match's speed.
    co_await _delayMs(projectileTravelMs(anchor, target, speed));
  } else {
    _play(effectId, target);
    co_await _delayMs(kMeleeImpactWaitMs);
  }
  _playEquippedItemAttackVfx(*attacker, target, sunPhase);
  if (!_disposed) _vfx->playDamageReceived(target);
  co_await _delayMs(kImpactSettleMs);
  guard.complete();
}

void GameAnimationHelper::_playEquippedItemAttackVfx(const UnitOnBoard& attacker, const Position& target,
                                                     bool sunPhase) {
  for (const auto& [slot, item] : attacker.equippedItems) {
    const auto& config = item.card->vfxConfig;
    if (!config || !config->is_object()) continue;
    const auto it = config->find("on_equipped_unit_attacks");
    if (it == config->end() || !it->is_object()) continue;
    const Json& attacks = *it;

    std::string effectId;
    // An item with "vfx_id": "a" and "vfx_id_moon": "b" plays "b" in the moon phase and "a" in the
    // sun phase. One with only "vfx_id_sun" plays "attack_slash" in the moon phase. A member that
    // is not text counts as missing.
    const auto sunId = textMember(attacks, "vfx_id_sun");
    if (sunPhase && sunId) {
      effectId = *sunId;
      _log("  Using sun phase item VFX: " + effectId);
    } else {
      effectId = textMember(attacks, "vfx_id").value_or("attack_slash");
      if (!sunPhase) {
        if (const auto moonId = textMember(attacks, "vfx_id_moon")) {
          effectId = *moonId;
          _log("  Using moon phase item VFX: " + effectId);
        }
      }
    }
    _onLog.tagged(kGameAnimationHelperTag, "  Playing item attack VFX: {} -> {}", item.card->name, effectId);
    _play(effectId, target, attacker.position);
  }
}

Task<void> GameAnimationHelper::waitForAllAnimations() { co_await _queue.waitForAllAnimations(); }

void GameAnimationHelper::dispose() {
  // Set before anything is released, because a resumed sequence checks it before playing its next
  // effect.
  _disposed = true;
  // Waiting sequences finish now, completing their entries, and later waits end at once.
  _delays.releaseAll();
  _orchestrator->dispose();
  // Completes entries that the released sequences have not reached yet; their guards then leave
  // them alone. Cancelling comes last, to let sequences end by themselves first.
  _queue.dispose();
  _running.cancelAll();
}

std::optional<GameAnimationHelper::ConfigEntry> GameAnimationHelper::_readEntry(const CardModel& card,
                                                                                std::string_view key) const {
  if (!card.vfxConfig || !card.vfxConfig->is_object()) return std::nullopt;
  const auto it = card.vfxConfig->find(key);
  if (it == card.vfxConfig->end() || it->is_null()) return std::nullopt;
  // One bad member discards the whole entry: {"vfx_id": "x", "duration_ms": 1.5} loses its effect
  // id too, and the caller falls back to its defaults for both.
  const auto ignore = [&](std::string_view reason) -> std::optional<ConfigEntry> {
    _onLog.tagged(kGameAnimationHelperTag, "Ignoring vfx_config \"{}\" of {}: {}", key, card.id, reason);
    return std::nullopt;
  };
  if (!it->is_object()) return ignore("not an object");

  ConfigEntry entry;
  if (const auto id = it->find("vfx_id"); id != it->end() && !id->is_null()) {
    if (!id->is_string()) return ignore("\"vfx_id\" is not text");
    entry.vfxId = id->get<std::string>();
  }
  if (const auto duration = it->find("duration_ms"); duration != it->end() && !duration->is_null()) {
    // An integer held as unsigned may exceed the signed range: 9223372036854775807 still fits,
    // while one more would not survive the conversion below and is rejected.
    const bool fits =
        duration->is_number_integer() &&
        (!duration->is_number_unsigned() ||
         duration->get<std::uint64_t>() <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()));
    if (!fits) return ignore("\"duration_ms\" is not an integer");
    entry.durationMs = duration->get<std::int64_t>();
  }
  return entry;
}

Future<void> GameAnimationHelper::_start(Task<void> sequence, std::string label) {
  Completer<void> done;
  auto future = done.future();
  // `label` is copied into the coroutine here, before the next line moves it into the scope.
  auto settle = _settle(std::move(sequence), std::move(done), label);
  _running.spawn(std::move(settle), std::move(label));
  return future;
}

Task<void> GameAnimationHelper::_settle(Task<void> sequence, Completer<void> done, std::string label) {
  // Keeps the error past the handler, so that whatever `done` sets off runs outside the catch
  // block. By then the sequence's guard has completed the queue entry, so the entry completes
  // before the future.
  std::exception_ptr failure;
  try {
    co_await std::move(sequence);
  } catch (...) {
    failure = std::current_exception();
  }
  if (failure) {
    _onLog.tagged(kGameAnimationHelperTag, "{} failed: {}", label, errorText(failure));
    done.fail(failure);
  } else {
    done.complete();
  }
}

// Callers pass nominal times, because the scaling happens here; a time scaled beforehand would be
// scaled twice.
Task<void> GameAnimationHelper::_delayMs(std::int64_t ms) { co_await _delays.wait(_speed(ms)); }

void GameAnimationHelper::_play(const std::string& effectId, const Position& target, std::optional<Position> source) {
  // Sequences that call `_vfx` directly bypass this check and make it themselves.
  if (_disposed) return;
  _vfx->play(effectId, target, std::move(source));
}

void GameAnimationHelper::_log(std::string_view text) const { _onLog.tagged(kGameAnimationHelperTag, "{}", text); }

}  // namespace zv
