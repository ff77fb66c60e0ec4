/*
 * Turns a request for an effect into a tracked instance and follows it on the scheduler until it
 * ends. The composite calls choose an effect id and end up in playEffect, which records the
 * instance in _active, announces it and starts or schedules its layers. _startLayer and
 * _startSound look in _active again, because delayed layers and sounds arrive later than the call
 * that asked for them. _cleanUp and dispose both finish effects through _end, which stops the
 * sounds and announces the end. Call initialize after construction: without the periodic clean-up,
 * effects end only on dispose.
 */
#include "vfx/vfx_controller.h"

#include <cassert>
#include <cmath>
#include <utility>

#include <fmt/format.h>

#include "audio/audio_controller.h"
#include "audio/sound_manager.h"
#include "core/text/format.h"

namespace zv {
namespace {

constexpr std::string_view kVfxControllerTag = "[VfxController] ";

// Holds no state: both process-wide audio objects are fetched at the moment of each call.
class GameVfxSound final : public VfxSoundPort {
 public:
  Task<std::optional<VoiceHandle>> playSfx(std::string sfxId) override {
    co_return co_await SoundManager::instance().playSfx(std::move(sfxId));
  }
  Task<void> stopHandle(VoiceHandle handle) override { co_await AudioController::instance().stopHandle(handle); }
};

// Since playSfx yields no handle, _startSound returns before it records anything, and the
// controller has nothing to stop later.
class SilentVfxSound final : public VfxSoundPort {
 public:
  Task<std::optional<VoiceHandle>> playSfx(std::string) override { co_return std::nullopt; }
  Task<void> stopHandle(VoiceHandle) override { co_return; }
};

// Keeps the port alive for as long as the stop takes, even when its controller is gone by then.
Task<void> stopVoice(std::shared_ptr<VfxSoundPort> sound, VoiceHandle handle) { co_await sound->stopHandle(handle); }

// The scheduler is borrowed and must outlive the controller, which is owned here and keeps a
// reference to it.
struct VfxControllerProcessWide {
  Scheduler* scheduler = nullptr;
  std::unique_ptr<VfxController> controller;
};

VfxControllerProcessWide& vfxControllerProcessWide() {
  static VfxControllerProcessWide state;
  return state;
}

// Rounds to the nearest millisecond instead of cutting off: 1.2346 s becomes 1234.6 and then 1235.
// A positive delay under half a millisecond becomes 0.
std::int64_t delayMs(double seconds) { return static_cast<std::int64_t>(std::llround(seconds * 1000.0)); }

}  // namespace

double VfxInstance::elapsed(std::int64_t nowMicros) const {
  // The first division is on integers and drops the part below a millisecond: 1,234,567
  // microseconds give 1234 ms, then 1.234 s.
  return static_cast<double>((nowMicros - startMicros) / 1000) / 1000.0;
}

VfxInstance VfxInstance::withScreenPositions(std::optional<VfxScreenPoint> sourcePoint,
                                             std::optional<VfxScreenPoint> targetPoint) const {
  VfxInstance copy = *this;
  if (sourcePoint) copy.sourceOffset = sourcePoint;
  if (targetPoint) copy.targetOffset = targetPoint;
  return copy;
}

std::shared_ptr<VfxSoundPort> makeGameVfxSound() { return std::make_shared<GameVfxSound>(); }

std::shared_ptr<VfxSoundPort> makeSilentVfxSound() { return std::make_shared<SilentVfxSound>(); }

// `database` is borrowed, so a non-null one has to outlive the controller, as does the scheduler.
// The sound port is shared, because a stop that is still running may need it after the controller
// is gone.
VfxController::VfxController(Scheduler& scheduler, std::shared_ptr<VfxSoundPort> sound, const VfxDatabase* database)
    : _scheduler(scheduler),
      _sound(sound ? std::move(sound) : makeGameVfxSound()),
      _databaseOverride(database),
      _started(scheduler),
      _ended(scheduler),
      _screenEffects(scheduler),
      _pauses(scheduler) {}

VfxController::~VfxController() {
  // A sequence still in its pause finishes now, while the controller can still answer it.
  _disposed = true;
  // Unlike dispose, the destructor does not go through _end, so running effects get no end
  // announcement and no stop for their sounds. An owner who needs those calls dispose first, as
  // resetInstance does.
  _pauses.releaseAll();
  _cleanupTimer.cancel();
  _layerTimers.clear();
  _soundTasks.cancelAll();
}

VfxController& VfxController::instance() {
  auto& state = vfxControllerProcessWide();
  if (!state.controller) {
    assert(state.scheduler != nullptr && "configureInstance before the first use");
    // Built with the game's sound and the process-wide database. The clean-up is not started here;
    // that is left to initialize.
    state.controller = std::make_unique<VfxController>(*state.scheduler);
  }
  return *state.controller;
}

// Affects only a controller made later: one that already exists keeps the scheduler it was built
// over.
void VfxController::configureInstance(Scheduler& scheduler) { vfxControllerProcessWide().scheduler = &scheduler; }

void VfxController::resetInstance() {
  auto& state = vfxControllerProcessWide();
  // The order matters: the controller is disposed of and destroyed while its scheduler is still
  // known, and the pointer is forgotten last. The next instance() then needs a new
  // configureInstance.
  if (state.controller) state.controller->dispose();
  state.controller.reset();
  state.scheduler = nullptr;
}

void VfxController::initialize() {
  // An active timer marks the clean-up as running, so no separate flag is needed. A disposed
  // controller cannot be started again.
  if (_disposed || _cleanupTimer.isActive()) return;
  _cleanupTimer = Timer::periodic(_scheduler, kCleanupIntervalMs, [this] { _cleanUp(); });
}

std::optional<VfxInstance> VfxController::playEffect(const VfxPlayRequest& request) {
  if (_disposed) return std::nullopt;
  const auto& database = _database();
  onLog.tagged(kVfxControllerTag, "playEffect: request.effectId={}, dbInitialized={}", request.effectId,
               database.isInitialized());
  // The instance shares ownership of the definition, so a running effect keeps its layers and
  // duration even if the id is registered again or the database is replaced.
  auto definition = database.getVfx(request.effectId);
  if (!definition) {
    _log("VFX not found: " + request.effectId);
    std::vector<std::string> known;
    for (const auto& entry : database.allVfx()) {
      if (known.size() == kListedIdsOnMiss) break;
      known.push_back(entry.first);
    }
    _log("Available VFX: " + join(known, ", ") + "...");
    return std::nullopt;
  }

  VfxInstance instance{.id = fmt::format("vfx_{}", _counter++),
                       .definition = definition,
                       .startMicros = _scheduler.epochMicros(),
                       .source = request.source,
                       .target = request.target,
                       .targetUnitId = request.targetUnitId,
                       .suit = request.suit};
  // Has to come before the layer loop: _startLayer ignores an id that is not in _active, so layers
  // without a delay would otherwise be lost.
  _active.insert_or_assign(instance.id, instance);
  _started.emit(instance);

  for (const auto& layer : definition->layers) {
    // An empty sound id counts as no sound. A layer with neither a sound nor a screen effect is
    // skipped, so it takes up no timer.
    const bool hasSound = layer.sfxId && !layer.sfxId->empty();
    if (!layer.screen && !hasSound) continue;
    // A delay of zero or less starts the layer within this call; a positive one goes through a
    // timer, for example 0.25 s as 250 ms.
    if (layer.delay > 0.0) {
      const auto key = _nextLayerTimer++;
      _layerTimers.insert_or_assign(
          key, Timer::oneShot(_scheduler, delayMs(layer.delay), [this, key, id = instance.id, layer] {
            _layerTimers.erase(key);
            _startLayer(id, layer);
          }));
    } else {
      _startLayer(instance.id, layer);
    }
  }

  onLog.tagged(kVfxControllerTag, "Playing VFX: {} ({})", request.effectId, instance.id);
  return instance;
}

std::optional<VfxInstance> VfxController::play(const std::string& effectId, const Position& target,
                                               std::optional<Position> source,
                                               std::optional<std::string> targetUnitId) {
  return playEffect(VfxPlayRequest{.effectId = effectId,
                                   .source = std::move(source),
                                   .target = target,
                                   .targetUnitId = std::move(targetUnitId),
                                   .suit = std::nullopt});
}

std::optional<VfxInstance> VfxController::playDamage(const std::string& effectId, const Position& position,
                                                     std::optional<Position> sourcePosition) {
  onLog.tagged(kVfxControllerTag, "playDamage called: effectId={}, position={}", effectId, position.toString());
  auto instance = play(effectId, position, std::move(sourcePosition));
  if (!instance) _log("playDamage failed - no instance created");
  return instance;
}

std::optional<VfxInstance> VfxController::playSummon(const Position& position, std::string_view karma,
                                                     std::optional<std::string> suit) {
  // Only the id is taken from this lookup; playEffect looks the definition up again, so every
  // effect starts along the same path.
  const auto definition = _database().getSummonEffect(karma);
  if (!definition) return std::nullopt;
  return playEffect(VfxPlayRequest{.effectId = definition->id,
                                   .source = std::nullopt,
                                   .target = position,
                                   .targetUnitId = std::nullopt,
                                   .suit = std::move(suit)});
}

std::optional<VfxInstance> VfxController::playProjectile(const std::string& effectId, const Position& from,
                                                         const Position& to) {
  // Mind the order: `play` takes the target first and the source second, the reverse of this
  // method's from and to.
  return play(effectId, to, from);
}

std::optional<VfxInstance> VfxController::playDamageReceived(const Position& position) {
  return play("damage_received", position);
}

std::optional<VfxInstance> VfxController::playAbilityCast(const Position& position, std::string_view karma) {
  const auto definition = _database().getAbilityCastEffect(karma);
  if (!definition) return std::nullopt;
  return play(definition->id, position);
}

std::optional<VfxInstance> VfxController::playAbilityHeal(const Position& target, const Position& caster,
                                                          std::string_view size) {
  const auto definition = _database().getHealEffect(size);
  if (!definition) return std::nullopt;
  // The requested size decides whether the effect flies, not the definition found. If "beam" has
  // no effect of its own, the small heal is played with the caster as its source.
  if (size == "beam" || size == "projectile") return play(definition->id, target, caster);
  return play(definition->id, target);
}

std::optional<VfxInstance> VfxController::playAbilityDamage(const Position& target, const Position& /*caster*/) {
  const auto definition = _database().getDamageEffect();
  if (!definition) return std::nullopt;
  return play(definition->id, target);
}

// The arguments are taken by value because the coroutine still needs them after the pause, when
// the caller's own objects may be gone.
Task<std::int64_t> VfxController::playAbilitySequence(Position caster, std::string karma, std::string targetEffectId,
                                                      Position target) {
  onLog.tagged(kVfxControllerTag, "playAbilitySequence: caster={}, target={}, karma={}, effect={}", caster.toString(),
               target.toString(), karma, targetEffectId);
  playAbilityCast(caster, karma);
  co_await _pauses.wait(kAbilityPauseMs);

  // Looked up after the pause, so the result reflects the database at the moment the target effect
  // is due.
  const auto definition = _database().getVfx(targetEffectId);
  if (!definition) {
    _log("Warning: Target effect not found: " + targetEffectId);
    co_return kAbilityPauseMs;
  }
  _playTargetEffect(*definition, definition->requiresSource, caster, target);
  // With a calculated duration of 0.8 s this yields 800 + 500 = 1300 ms. After a disposal the
  // number is still computed, though playEffect starts nothing.
  co_return delayMs(definition->calculatedDuration()) + kAbilityPauseMs;
}

Task<std::int64_t> VfxController::playHealAbilitySequence(Position caster, std::string size, std::string karma,
                                                          Position target) {
  if (size == "beam" || size == "projectile") {
    // No fallback to another heal here: a missing beam reports the bare pause.
    std::string effectId = "ability_heal_" + size;
    co_return co_await playAbilitySequence(caster, std::move(karma), std::move(effectId), target);
  }
  onLog.tagged(kVfxControllerTag, "playHealAbilitySequence: caster={}, target={}, karma={}, size={}", caster.toString(),
               target.toString(), karma, size);
  playAbilityCast(caster, karma);
  co_await _pauses.wait(kAbilityPauseMs);
  playAbilityHeal(target, caster, size);
  // A fixed length, whatever the duration of the heal effect and whether or not one was found.
  co_return kHealSequenceMs;
}

Task<std::int64_t> VfxController::playCustomAbilitySequence(Position caster, std::string defaultTargetEffectId,
                                                            std::string karma, Position target, Json configuration) {
  const bool isMap = configuration.is_object();
  onLog.tagged(kVfxControllerTag, "playCustomAbilitySequence: caster={}, target={}, config={}", caster.toString(),
               target.toString(), isMap ? configuration.dump() : std::string("{}"));
  // Read leniently: a value of the wrong kind counts as absent.
  const auto text = [&](const char* key) -> std::optional<std::string> {
    if (!isMap) return std::nullopt;
    const auto it = configuration.find(key);
    if (it == configuration.end() || !it->is_string()) return std::nullopt;
    return it->get<std::string>();
  };
  const auto castEffectId = text("castEffectId");
  const auto targetEffectId = text("targetEffectId");
  bool useProjectile = false;
  if (isMap) {
    const auto it = configuration.find("useProjectile");
    // Only a JSON true switches the flight on; the text "true" or the number 1 leaves it off.
    useProjectile = it != configuration.end() && it->is_boolean() && it->get<bool>();
  }

  // Checked before playing, so that a configured id the database does not know still gives the
  // caster the cast effect for the karma.
  if (castEffectId && _database().getVfx(*castEffectId)) {
    play(*castEffectId, caster);
  } else {
    playAbilityCast(caster, karma);
  }
  co_await _pauses.wait(kAbilityPauseMs);

  // The default stands in only when the configuration names no target effect. A named but unknown
  // id does not return to it: the branch below plays the small damage effect.
  const std::string effectId = targetEffectId.value_or(defaultTargetEffectId);
  const auto definition = _database().getVfx(effectId);
  if (!definition) {
    onLog.tagged(kVfxControllerTag, "Warning: Custom effect not found: {}, using default", effectId);
    playAbilityDamage(target, caster);
    co_return kCustomFallbackSequenceMs;
  }
  // The configuration can add a flight to an effect that needs no source, but it cannot take one
  // away from an effect that requires it.
  _playTargetEffect(*definition, definition->requiresSource || useProjectile, caster, target);
  co_return delayMs(definition->calculatedDuration()) + kAbilityPauseMs;
}

void VfxController::_playTargetEffect(const VfxDefinition& definition, bool fromCaster, const Position& caster,
                                      const Position& target) {
  if (fromCaster && caster != target) {
    play(definition.id, target, caster);
  } else {
    play(definition.id, target);
  }
}

void VfxController::playVfx(const std::string& effectId, const Position& target, std::optional<Position> source,
                            std::optional<std::string> targetUnitId) {
  play(effectId, target, std::move(source), std::move(targetUnitId));
}

void VfxController::playDamageVfx(const std::string& effectId, const Position& target,
                                  std::optional<Position> sourcePosition) {
  playDamage(effectId, target, std::move(sourcePosition));
}

void VfxController::dispose() {
  if (_disposed) return;
  // Set before the pauses are released, so that a sequence resuming from its pause finds
  // playEffect refusing and plays nothing more.
  _disposed = true;
  _pauses.releaseAll();
  _cleanupTimer.cancel();
  // Pending layers and sound starts are dropped before the effects end, so nothing new begins
  // while the loop below runs.
  _layerTimers.clear();
  _soundTasks.cancelAll();
  // The ids are copied first because _end erases from _active, which must not change while it is
  // being iterated.
  std::vector<std::string> ids;
  for (const auto& [id, instance] : _active) ids.push_back(id);
  for (const auto& id : ids) _end(id);
}

void VfxController::_log(std::string_view text) const { onLog.tagged(kVfxControllerTag, "{}", text); }

// Resolved anew on each use: resetting the process-wide database replaces the object, and a stored
// reference would dangle.
const VfxDatabase& VfxController::_database() const {
  return _databaseOverride ? *_databaseOverride : VfxDatabase::instance();
}

void VfxController::_startLayer(const std::string& instanceId, const VfxLayer& layer) {
  // A layer that comes due after its effect ended would flash or sound over a finished effect,
  // with nothing left to stop its sound.
  if (!_active.contains(instanceId)) return;
  if (layer.screen) _screenEffects.emit(*layer.screen);
  if (layer.sfxId && !layer.sfxId->empty()) _soundTasks.spawn(_startSound(instanceId, *layer.sfxId), "effect sound");
}

// Both strings are taken by value, as the task can outlast the layer and the call that started it.
Task<void> VfxController::_startSound(std::string instanceId, std::string sfxId) {
  const auto handle = co_await _sound->playSfx(std::move(sfxId));
  if (!handle) co_return;
  const auto it = _active.find(instanceId);
  if (it == _active.end()) {
    // The effect ended while its sound was starting: nothing would stop it later.
    _stopSound(*handle);
    co_return;
  }
  // The entry was looked up after the wait, since _active may have changed meanwhile. The handle
  // goes into the list shared by the instance's copies, where _end finds it.
  it->second.sfxHandles->push_back(*handle);
}

void VfxController::playSfx(std::string sfxId) {
  if (_disposed || sfxId.empty()) return;
  _soundTasks.spawn(_playSfx(std::move(sfxId)), "sound");
}

// The voice handle is discarded, so dispose can cancel a start still pending but has no means to
// stop a voice already playing.
Task<void> VfxController::_playSfx(std::string sfxId) { co_await _sound->playSfx(std::move(sfxId)); }

void VfxController::_cleanUp() {
  const auto now = _scheduler.epochMicros();
  std::vector<std::string> due;
  for (const auto& [id, instance] : _active) {
    // An effect of 0.12 s that starts right on a tick stays at the 50 and 100 ms ticks and ends at
    // the 150 ms one.
    if (instance.elapsed(now) >= instance.definition->calculatedDuration()) due.push_back(id);
  }
  for (const auto& id : due) _end(id);
}

// `instanceId` must not refer to the key inside _active, because it is still read after the erase.
// Both callers pass ids from their own vectors. An unknown id is ignored, so an end is announced
// once.
void VfxController::_end(const std::string& instanceId) {
  const auto it = _active.find(instanceId);
  if (it == _active.end()) return;
  // Copies the shared pointer, which keeps the list alive once the entry is erased. Clearing it
  // afterwards also empties it for the renderer's copies.
  const auto handles = it->second.sfxHandles;
  _active.erase(it);
  for (const auto handle : *handles) _stopSound(handle);
  handles->clear();
  _ended.emit(instanceId);
}

// Spawned outside _soundTasks, so that cancelling the controller's sound tasks does not cancel a
// stop already under way.
void VfxController::_stopSound(VoiceHandle handle) { spawn(stopVoice(_sound, handle), "stop effect sound"); }

}  // namespace zv
