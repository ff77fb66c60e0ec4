#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <tsl/ordered_map.h>

#include "core/color/argb.h"
#include "core/json/json.h"

namespace zv {

// The typed reading of a card's "vfx_config" object: which effects (effect database ids) and
// sounds its cast, attack, death, trigger and other animations play, and for how long (whole
// milliseconds). Readers build it afresh from the card's raw map whenever they need it.
//
// Every record starts with a required effect id ("vfx_id") and an optional sound id ("sfx_id").
// Reading fails with JsonTypeError when a present record lacks a text "vfx_id", when a key holds a
// value of the wrong kind (a real for an integer, a number for a text, a text for a flag), or when
// a six- or eight-digit "screen_flash" is not hexadecimal.

struct ProjectileAnimation {
  std::string vfxId{};
  std::optional<std::string> sfxId{};
  double speed = 500.0;  // units per second, at 64 units to a tile
  std::optional<double> arcHeight{};
  bool homing = false;

  static ProjectileAnimation fromJson(const Json& object);
  Json toJson() const;
  bool operator==(const ProjectileAnimation&) const = default;
};

struct ImpactAnimation {
  std::string vfxId{};
  std::optional<std::string> sfxId{};
  bool screenShake = false;
  // Read from "#RRGGBB" (opaque) or "AARRGGBB"; written as "#rrggbb", so it always reads back opaque.
  std::optional<Argb> screenFlash{};
  double screenFlashIntensity = 0.3;
  std::int64_t durationMs = 400;

  static ImpactAnimation fromJson(const Json& object);
  Json toJson() const;
  bool operator==(const ImpactAnimation&) const = default;
};

// The records whose only own field is a duration: casting, level up, socket and trigger. They
// share one reader and writer and differ in their default duration.
template <typename Kind>
struct TimedAnimation {
  std::string vfxId{};
  std::optional<std::string> sfxId{};
  std::int64_t durationMs = Kind::kDefaultDurationMs;

  static TimedAnimation fromJson(const Json& object);
  Json toJson() const;
  bool operator==(const TimedAnimation&) const = default;
};

struct CastingKind {
  static constexpr std::int64_t kDefaultDurationMs = 300;
  static constexpr const char* kRecordName = "CastingAnimation";
};
struct LevelUpKind {
  static constexpr std::int64_t kDefaultDurationMs = 600;
  static constexpr const char* kRecordName = "LevelUpAnimation";
};
struct SocketKind {
  static constexpr std::int64_t kDefaultDurationMs = 300;
  static constexpr const char* kRecordName = "SocketAnimation";
};
struct TriggerKind {
  static constexpr std::int64_t kDefaultDurationMs = 400;
  static constexpr const char* kRecordName = "TriggerAnimation";
};

using CastingAnimation = TimedAnimation<CastingKind>;
using LevelUpAnimation = TimedAnimation<LevelUpKind>;
using SocketAnimation = TimedAnimation<SocketKind>;
using TriggerAnimation = TimedAnimation<TriggerKind>;

struct SummonAnimation {
  std::string vfxId{};
  std::optional<std::string> sfxId{};
  std::int64_t durationMs = 600;
  std::int64_t spawnDelayMs = 400;

  static SummonAnimation fromJson(const Json& object);
  Json toJson() const;
  bool operator==(const SummonAnimation&) const = default;
};

struct AttackAnimation {
  std::string vfxId{};
  std::optional<std::string> sfxId{};
  std::int64_t durationMs = 250;
  std::optional<ProjectileAnimation> projectile{};  // a non-object "projectile" counts as absent

  static AttackAnimation fromJson(const Json& object);
  Json toJson() const;
  bool operator==(const AttackAnimation&) const = default;
};

struct DeathAnimation {
  std::string vfxId{};
  std::optional<std::string> sfxId{};
  std::int64_t durationMs = 500;
  std::optional<std::string> corpseVfxId{};

  static DeathAnimation fromJson(const Json& object);
  Json toJson() const;
  bool operator==(const DeathAnimation&) const = default;
};

struct PassiveAnimation {
  std::string vfxId{};
  std::optional<std::string> sfxId{};
  bool loop = true;

  static PassiveAnimation fromJson(const Json& object);
  Json toJson() const;
  bool operator==(const PassiveAnimation&) const = default;
};

// An effect sent to several units one after another, `staggerMs` apart.
struct TetherAnimation {
  std::string vfxId{};
  std::optional<std::string> sfxId{};
  std::int64_t durationMs = 500;
  std::int64_t staggerMs = 80;

  static TetherAnimation fromJson(const Json& object);
  Json toJson() const;
  bool operator==(const TetherAnimation&) const = default;
};

struct AbilityAnimation {
  std::string vfxId{};
  std::optional<std::string> sfxId{};
  std::string targets = "self";
  std::optional<ProjectileAnimation> projectile{};  // non-objects count as absent, as for attacks
  std::optional<ImpactAnimation> impact{};
  std::int64_t durationMs = 400;

  static AbilityAnimation fromJson(const Json& object);
  Json toJson() const;
  bool operator==(const AbilityAnimation&) const = default;
};

struct CardAnimationConfig {
  std::optional<CastingAnimation> casting{};
  std::optional<ProjectileAnimation> projectile{};
  std::optional<ImpactAnimation> impact{};
  std::optional<SummonAnimation> summon{};
  std::optional<AttackAnimation> attack{};
  std::optional<DeathAnimation> death{};
  std::optional<LevelUpAnimation> levelUp{};
  tsl::ordered_map<std::string, AttackAnimation> manifestAttacks;  // manifest name -> attack
  std::optional<SocketAnimation> socket{};
  std::optional<TriggerAnimation> trigger{};
  std::optional<PassiveAnimation> passive{};
  std::optional<TetherAnimation> tether{};
  std::optional<std::string> statusVfxId{};
  std::optional<std::string> statusSfxId{};
  tsl::ordered_map<std::string, AbilityAnimation> ability;  // ability name -> animation

  // Null, a non-object or an empty object gives the empty configuration. The nested form is read
  // when any of "casting", "summon", "attack", "death", "socket", "trigger" or "passive" is present
  // (whatever its value), or "projectile" or "impact" holds an object; otherwise the legacy flat
  // form ("cast_vfx", "attack_vfx", ... with their "_sfx" sounds), whose records take fixed values.
  // In the nested form a record key whose value is not an object is simply absent.
  static CardAnimationConfig fromJson(const Json& object);
  static CardAnimationConfig fromJson(const std::optional<Json>& object);
  // The same, answering nullopt with the reason in `error` instead of throwing: a card's raw map
  // is read only when an animation plays, and a bad one must not stop the rule that plays it.
  static std::optional<CardAnimationConfig> tryFromJson(const std::optional<Json>& object,
                                                        std::string* error = nullptr);
  // Always the nested form; absent records and empty maps are left out.
  Json toJson() const;

  // The attack stored for that manifest, else the plain attack (which may be absent too).
  std::optional<AttackAnimation> getAttackForManifest(std::optional<std::string_view> manifest) const;

  bool isEmpty() const;
  bool operator==(const CardAnimationConfig&) const = default;
};

}  // namespace zv
