#pragma once

#include <memory>
#include <string>
#include <string_view>

#include <tsl/ordered_map.h>

#include "core/async/task.h"
#include "vfx/sfx_definition.h"
#include "vfx/vfx_definition.h"

namespace zv {

// The process-wide catalogue of named visual effects and named sounds. Start-up fills it once
// with `initialize` (the effect files, the sound files, then the built-in catalogue); from then on
// it is only read: the effect controller looks effects up by id, the audio controller sounds.
// Definitions are shared, immutable values, so a playing effect may keep its definition.
class VfxDatabase {
 public:
  using EffectMap = tsl::ordered_map<std::string, std::shared_ptr<const VfxDefinition>>;
  using SoundMap = tsl::ordered_map<std::string, std::shared_ptr<const SfxDefinition>>;

  // The effect files, read in this order; each holds its definitions under "effects".
  static constexpr std::string_view kEffectFiles[] = {
      "assets/vfx/effects/projectiles.json", "assets/vfx/effects/impacts.json", "assets/vfx/effects/auras.json",
      "assets/vfx/effects/misc.json",        "assets/vfx/effects/attacks.json",
  };
  // The sound files, read in this order; each holds its definitions under "sounds".
  static constexpr std::string_view kSoundFiles[] = {
      "assets/vfx/sounds/spells.json",
      "assets/vfx/sounds/combat.json",
      "assets/vfx/sounds/ui.json",
  };

  // An empty, uninitialised database. The game uses the one `instance`; tests and tools may make
  // their own.
  VfxDatabase() = default;
  VfxDatabase(const VfxDatabase&) = delete;  // one catalogue per process; a copy would drift from it
  VfxDatabase& operator=(const VfxDatabase&) = delete;

  // The process-wide database, created empty on first use. Read-only after start-up: the effect
  // definitions load before any match and are only read afterwards, from any thread.
  static VfxDatabase& instance();
  // Tests: replaces the process-wide database with a fresh, empty one. References to the old one
  // must not be used afterwards.
  static void resetInstance();

  // Runs once; a second call does nothing, also after a failed first one. Reads the effect files
  // and then the sound files through the process-wide asset bundle, each file on its own: a
  // missing file, bad JSON or a definition that fails to read ends that file (what it stored
  // before stays) and loading goes on with the next. Then registers the built-in catalogue: the
  // three fallbacks "default_damage", "default_heal" and "default_projectile" only under ids no
  // file defined, every other built-in effect replacing a file definition of its id. Never fails.
  Task<void> initialize();
  bool isInitialized() const { return _initialized; }

  // Plain lookups: null when the id is not defined.
  std::shared_ptr<const VfxDefinition> getVfx(std::string_view id) const;
  std::shared_ptr<const SfxDefinition> getSfx(std::string_view id) const;

  // "summon_<karma>", else "summon_neutral".
  std::shared_ptr<const VfxDefinition> getSummonEffect(std::string_view karma) const;
  // "ability_cast_<karma>", else "ability_cast_neutral"; an empty karma looks only at the neutral one.
  std::shared_ptr<const VfxDefinition> getAbilityCastEffect(std::string_view karma) const;
  // "ability_heal_<size>", else "ability_heal_small".
  std::shared_ptr<const VfxDefinition> getHealEffect(std::string_view size) const;
  // "ability_damage_small".
  std::shared_ptr<const VfxDefinition> getDamageEffect() const;

  // Every effect in registration order (a replaced definition keeps its first place).
  const EffectMap& allVfx() const { return _effects; }
  const SoundMap& allSfx() const { return _sounds; }

  // Stores a definition under its id, replacing one of the same id in place. The game fills the
  // database only through `initialize`; this is for the loaders and for tests.
  void registerVfx(VfxDefinition definition);
  void registerSfx(SfxDefinition definition);

 private:
  void loadVfxDefinitions();
  void loadSfxDefinitions();
  void registerBuiltInEffects();

  EffectMap _effects;
  SoundMap _sounds;
  bool _initialized = false;
};

}  // namespace zv
