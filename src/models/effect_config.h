#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/json/json.h"
#include "models/json_maps.h"

// The configuration records nested in a card effect: how it is shown and heard, what it costs, when
// it holds and which stat modifier it applies, and the cast cost of a card. All are read-only card data with the
// card-data JSON rules: `fromJson` raises JsonTypeError naming the key, `toJson` writes every key in table order.
namespace zv {

// Visual ids of a battle ability: the effect played on the caster and the one on the target.
struct AbilityVFXConfig {
  std::optional<std::string> castEffectId{};
  std::optional<std::string> targetEffectId{};
  bool useProjectile = false;
  std::optional<std::int64_t> delayMs{};
  std::optional<double> scale{};
  std::optional<std::string> colorTint{};

  static AbilityVFXConfig fromJson(const Json& json);
  Json toJson() const;

  // The custom visual sequence of a healing battle ability: only the members that are set, with
  // "useProjectile" always present.
  Json toVfxConfigMap() const;
  // False when every member is unset and useProjectile is false; such a configuration counts as
  // no configuration when the visual sequence is chosen.
  bool hasSettings() const;

  bool operator==(const AbilityVFXConfig&) const = default;
};

struct ProjectileConfig {
  std::string type{};
  std::int64_t travelSpeed = 1000;
  std::optional<std::string> trailVfxId{};
  bool homing = false;
  double homingStrength = 0.5;
  std::int64_t arcHeight = 0;
  std::optional<std::string> impactVfxId{};
  std::optional<std::string> impactSfxId{};
  std::optional<std::string> spriteId{};
  double scale = 1.0;
  std::string rotation = "face_direction";
  std::optional<std::int64_t> spinSpeed{};
  bool piercing = false;
  std::optional<std::int64_t> maxPierce{};

  static ProjectileConfig fromJson(const Json& json);
  Json toJson() const;
  bool operator==(const ProjectileConfig&) const = default;
};

struct EffectSFXConfig {
  std::string sfxId{};
  double volume = 0.8;
  std::int64_t delayMs = 0;
  bool randomPitch = false;
  double pitchVariance = 0.1;
  std::optional<double> pitch{};
  bool positional = true;

  static EffectSFXConfig fromJson(const Json& json);
  Json toJson() const;
  bool operator==(const EffectSFXConfig&) const = default;
};

struct EffectVFXConfig {
  std::string vfxId{};
  std::int64_t durationMs = 0;
  std::string spawnPoint = "target";
  double scale = 1.0;
  std::optional<TextKeyedMap<double>> customPosition{};
  std::int64_t delayMs = 0;
  bool followTarget = false;
  std::optional<Json> params{};

  static EffectVFXConfig fromJson(const Json& json);
  Json toJson() const;
  bool operator==(const EffectVFXConfig&) const = default;
};

// A structured cost of an effect; a "pay_gold" cost of an on-play effect is checked against the
// player's gold before the card is played.
struct EffectCost {
  std::string type{};
  std::int64_t amount = 1;
  bool isCost = true;
  std::optional<Json> params{};

  static EffectCost fromJson(const Json& json);
  Json toJson() const;
  bool operator==(const EffectCost&) const = default;
};

struct EffectCondition {
  std::string type{};
  Json params = Json::object();
  std::optional<std::string> description{};

  static EffectCondition fromJson(const Json& json);
  Json toJson() const;
  bool operator==(const EffectCondition&) const = default;
};

// The template of a stat modifier that an effect applies: stat name -> change, with its lifetime
// and stacking rules.
struct StatModTemplate {
  TextKeyedMap<std::int64_t> statChanges{};
  std::string durationType = "turn_based";
  std::optional<std::int64_t> durationValue{};
  bool stackable = false;
  std::string stackType = "replace";
  std::optional<std::int64_t> maxStacks{};
  std::optional<std::string> category{};
  std::optional<std::string> displayName{};
  std::optional<std::string> iconId{};

  static StatModTemplate fromJson(const Json& json);
  Json toJson() const;
  bool operator==(const StatModTemplate&) const = default;
};

// A value chosen by a condition that the effect's handler evaluates.
struct ConditionalValue {
  Json condition{};
  Json value{};
  Json elseValue{};
  std::optional<std::string> description{};

  static ConditionalValue fromJson(const Json& json);
  Json toJson() const;
  bool operator==(const ConditionalValue&) const = default;
};

// Which of the caster's own units may be given up as a tribute.
struct CastCostFilter {
  bool excludeChampion = false;
  bool excludeStructure = false;
  // Kept and written back: tributes always come from the casting player's units.
  std::string owner = "self";
  std::optional<std::vector<std::string>> requiredSubtypes{};
  std::optional<std::vector<std::string>> excludedSubtypes{};
  std::optional<std::int64_t> minHp{};
  std::optional<std::int64_t> maxHp{};

  static CastCostFilter fromJson(const Json& json);
  Json toJson() const;
  bool operator==(const CastCostFilter&) const = default;
};

// An extra cost of casting a card: hit points, discarded cards or sacrificed units.
struct CastCost {
  // "none", "pay_hp", "discard_cards" or "sacrifice_units"; any other word is kept, is neither of
  // them and is shown by its word.
  std::string type{};
  std::int64_t count = 1;
  std::optional<CastCostFilter> filter{};
  // Replaces the generated display text.
  std::optional<std::string> description{};

  static CastCost fromJson(const Json& json);
  Json toJson() const;

  bool requiresHpPayment() const;
  bool requiresDiscard() const;
  bool requiresUnitSacrifice() const;
  // "none", or a count below 1 (a tribute of 0 units costs nothing).
  bool isFreeCost() const;
  // "Tribute 2 units", "Discard 1 card", "Pay 3 HP", "" for none, "<type>: <count>" otherwise;
  // the description instead when it is set.
  std::string displayString() const;

  bool operator==(const CastCost&) const = default;
};

}  // namespace zv
