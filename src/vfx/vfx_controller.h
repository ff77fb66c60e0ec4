#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <tsl/ordered_map.h>

#include "audio/audio_engine.h"
#include "core/async/broadcast.h"
#include "core/async/delay_group.h"
#include "core/async/scheduler.h"
#include "core/async/task.h"
#include "core/async/task_scope.h"
#include "core/json/json.h"
#include "core/log/log.h"
#include "game/chain/vfx_player.h"
#include "game/core/models/position.h"
#include "vfx/vfx_database.h"
#include "vfx/vfx_definition.h"

namespace zv {

// What the engine asks for: an effect by id at a cell, optionally flying from another cell,
// following one unit, or marked with a card suit ("diamonds", "hearts", "clubs", "spades").
struct VfxPlayRequest {
  std::string effectId{};
  std::optional<Position> source{};
  std::optional<Position> target{};
  std::optional<std::string> targetUnitId{};
  std::optional<std::string> suit{};
};

// A point on the board view, in logical pixels.
struct VfxScreenPoint {
  double x = 0.0;
  double y = 0.0;
  bool operator==(const VfxScreenPoint&) const = default;
};

// One running effect. The controller makes it without screen points; the renderer keeps a copy
// that carries them. Copies share one list of sound handles, so a sound that starts after the
// renderer took its copy is still stopped when the effect ends.
struct VfxInstance {
  std::string id{};  // "vfx_<n>"
  std::shared_ptr<const VfxDefinition> definition{};
  std::int64_t startMicros = 0;  // wall clock, microseconds since the epoch
  std::optional<Position> source{};
  std::optional<Position> target{};
  std::optional<VfxScreenPoint> sourceOffset{};
  std::optional<VfxScreenPoint> targetOffset{};
  std::optional<std::string> targetUnitId{};
  std::optional<std::string> suit{};
  std::shared_ptr<std::vector<VoiceHandle>> sfxHandles = std::make_shared<std::vector<VoiceHandle>>();

  // Seconds since the start, counted in whole milliseconds.
  double elapsed(std::int64_t nowMicros) const;
  // The same effect with the given screen points; a point not given keeps this one's.
  VfxInstance withScreenPositions(std::optional<VfxScreenPoint> sourcePoint,
                                  std::optional<VfxScreenPoint> targetPoint) const;
};

// The sounds an effect's layers start and the controller stops when the effect ends. The game's
// is the sound facade and the audio controller behind it; tests record the calls.
class VfxSoundPort {
 public:
  virtual ~VfxSoundPort() = default;
  // The started voice, or nullopt when nothing plays (muted, unknown id, a failure).
  virtual Task<std::optional<VoiceHandle>> playSfx(std::string sfxId) = 0;
  virtual Task<void> stopHandle(VoiceHandle handle) = 0;
};

// Plays through SoundManager and stops through AudioController, both process-wide.
std::shared_ptr<VfxSoundPort> makeGameVfxSound();
// Plays nothing and stops nothing: for matches nobody hears (the server's rooms, headless runs).
std::shared_ptr<VfxSoundPort> makeSilentVfxSound();

// Turns effect requests into running instances, announces them to the renderer, starts their
// layers' sounds and screen effects at each layer's delay, and ends each instance at the first
// clean-up tick (every 50 ms) at or after its calculated duration. One per match, and one
// process-wide for the screens outside a match. An unknown effect id plays nothing and answers
// none; callers go on without the effect.
class VfxController final : public VfxPlayer {
 public:
  static constexpr std::int64_t kCleanupIntervalMs = 50;
  // How many known ids the "Available VFX: " line of a failed lookup lists.
  static constexpr std::size_t kListedIdsOnMiss = 10;
  // The pause between an ability's cast effect and its target effect. Fixed: the animation speed
  // setting does not scale it.
  static constexpr std::int64_t kAbilityPauseMs = 500;
  // What a custom ability sequence reports when its target effect is missing and the small damage
  // effect stands in for it.
  static constexpr std::int64_t kCustomFallbackSequenceMs = 900;
  // What a plain heal sequence (not a beam or a projectile) reports.
  static constexpr std::int64_t kHealSequenceMs = 1000;

  // Null `sound` plays through the game's audio; null `database` reads the process-wide effect
  // database at each lookup (which tests may reset).
  explicit VfxController(Scheduler& scheduler, std::shared_ptr<VfxSoundPort> sound = nullptr,
                         const VfxDatabase* database = nullptr);
  // Its timers and sound tasks point back at it.
  VfxController(const VfxController&) = delete;
  VfxController& operator=(const VfxController&) = delete;
  ~VfxController() override;

  // The process-wide controller, made on first use over the scheduler `configureInstance` gave.
  // App-only: the screen's effects of the one match the app shows; a headless match or a second
  // match makes its own controller and hands it to its chain controller.
  static VfxController& instance();
  static void configureInstance(Scheduler& scheduler);
  // Tests: disposes of the process-wide controller and forgets it and its scheduler.
  static void resetInstance();

  // Receives every log line, "[VfxController] " in front. Unset: nothing is written.
  log::Relay onLog;

  // Starts the periodic clean-up; a second call does nothing.
  void initialize();
  // The new instance, or none when the id is not defined or the controller was disposed of.
  std::optional<VfxInstance> playEffect(const VfxPlayRequest& request);
  std::optional<VfxInstance> play(const std::string& effectId, const Position& target,
                                  std::optional<Position> source = std::nullopt,
                                  std::optional<std::string> targetUnitId = std::nullopt);
  // `play` with the position as target, logging its own line when nothing played.
  std::optional<VfxInstance> playDamage(const std::string& effectId, const Position& position,
                                        std::optional<Position> sourcePosition = std::nullopt);

  // Composite effects, each the started instance or none when no effect could be found.
  // The summon effect of the karma ("summon_<karma>", else "summon_neutral") at the cell.
  std::optional<VfxInstance> playSummon(const Position& position, std::string_view karma,
                                        std::optional<std::string> suit = std::nullopt);
  std::optional<VfxInstance> playProjectile(const std::string& effectId, const Position& from, const Position& to);
  std::optional<VfxInstance> playDamageReceived(const Position& position);
  // "ability_cast_<karma>", else "ability_cast_neutral", at the caster.
  std::optional<VfxInstance> playAbilityCast(const Position& position, std::string_view karma);
  // "ability_heal_<size>", else "ability_heal_small": a "beam" or "projectile" flies from the caster,
  // any other size plays at the target alone.
  std::optional<VfxInstance> playAbilityHeal(const Position& target, const Position& caster, std::string_view size);
  // "ability_damage_small" at the target; the caster is not used.
  std::optional<VfxInstance> playAbilityDamage(const Position& target, const Position& caster);

  // Ability sequences: the cast effect, a fixed pause of kAbilityPauseMs, then the target effect,
  // which is started and not waited for. Each yields the whole sequence's length in ms from its
  // start, so that the caller knows how long the effects run. A missing effect never fails them.
  // A disposal ends the pause at once; nothing plays afterwards.
  Task<std::int64_t> playAbilitySequence(Position caster, std::string karma, std::string targetEffectId,
                                         Position target);
  // A "beam" or "projectile" heal is the ability sequence of "ability_heal_<size>"; any other size
  // plays the heal effect for the size after the pause and yields kHealSequenceMs.
  Task<std::int64_t> playHealAbilitySequence(Position caster, std::string size, std::string karma, Position target);
  // As the ability sequence, with the effects a battle ability's visual configuration names
  // ("castEffectId", "targetEffectId", "useProjectile"); a missing target effect plays the small
  // damage effect and yields kCustomFallbackSequenceMs.
  Task<std::int64_t> playCustomAbilitySequence(Position caster, std::string defaultTargetEffectId, std::string karma,
                                               Position target, Json configuration);

  // A sound of its own, outside any effect (a story's cue): started and not waited for, and stopped
  // by nothing but its own end. A disposed controller starts none.
  void playSfx(std::string sfxId);

  Scheduler& scheduler() const { return _scheduler; }

  // The effect actions' way in: `play` and `playDamage`, the instance left out.
  using VfxPlayer::playVfx;
  void playVfx(const std::string& effectId, const Position& target, std::optional<Position> source,
               std::optional<std::string> targetUnitId) override;
  void playDamageVfx(const std::string& effectId, const Position& target,
                     std::optional<Position> sourcePosition) override;

  // Delivered after the step that started or ended an effect.
  Broadcast<VfxInstance>& onEffectStarted() { return _started; }
  Broadcast<std::string>& onEffectEnded() { return _ended; }
  Broadcast<VfxScreenConfig>& onScreenEffect() { return _screenEffects; }

  // The running effects, oldest first.
  const tsl::ordered_map<std::string, VfxInstance>& activeEffects() const { return _active; }

  // Ends the match's effects: stops the clean-up and every pending layer, ends every running
  // effect (its sounds stopped, its end announced), ends the pauses of running sequences at once
  // and plays nothing afterwards.
  void dispose();

 private:
  void _log(std::string_view text) const;
  const VfxDatabase& _database() const;
  // A layer step at the layer's delay; one whose effect has ended by then starts nothing.
  void _startLayer(const std::string& instanceId, const VfxLayer& layer);
  Task<void> _startSound(std::string instanceId, std::string sfxId);
  Task<void> _playSfx(std::string sfxId);
  void _cleanUp();
  void _end(const std::string& instanceId);
  void _stopSound(VoiceHandle handle);
  // Plays `definition` from the caster when it flies and the two cells differ, else at the target.
  void _playTargetEffect(const VfxDefinition& definition, bool fromCaster, const Position& caster,
                         const Position& target);

  Scheduler& _scheduler;
  std::shared_ptr<VfxSoundPort> _sound;
  const VfxDatabase* _databaseOverride;
  tsl::ordered_map<std::string, VfxInstance> _active;
  Broadcast<VfxInstance> _started;
  Broadcast<std::string> _ended;
  Broadcast<VfxScreenConfig> _screenEffects;
  int _counter = 0;
  bool _disposed = false;
  Timer _cleanupTimer;
  std::uint64_t _nextLayerTimer = 1;
  tsl::ordered_map<std::uint64_t, Timer> _layerTimers;
  DelayGroup _pauses;
  // Last, so that pending sound tasks are dropped before anything they touch.
  TaskScope _soundTasks;
};

}  // namespace zv
