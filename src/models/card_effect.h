#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/json/json.h"
#include "models/effect_config.h"
#include "models/effect_words.h"

namespace zv {

// One effect of a card: when it applies (`trigger`), what it does (`effect`), whom it hits, with
// which values, conditions and costs, and how it is presented. Data only: the rule systems pick
// effects by trigger and dispatch on the effect keyword, each read into its value when the effect
// is made. An effect may carry further effects in `chainedEffects`, read by this same reader to
// any depth.
struct CardEffect {
  TriggerWord trigger{};
  KeywordWord effect{};
  std::string description{};
  std::optional<TargetWord> target{};
  std::optional<Json> targetFilter{};
  Json radius{};
  Json value{};
  std::optional<std::int64_t> intValue{};
  std::optional<Json> valueMap{};
  std::optional<StatModTemplate> statMods{};
  std::optional<std::vector<ConditionalValue>> conditionalValues{};
  Json condition{};
  std::optional<EffectCondition> effectCondition{};
  std::optional<std::string> phaseCondition{};
  std::optional<std::string> duration{};
  std::optional<std::string> frequency{};
  std::optional<std::int64_t> maxStacks{};
  Json cost{};
  std::optional<EffectCost> costConfig{};
  std::optional<EffectVFXConfig> vfx{};
  std::optional<EffectSFXConfig> sfx{};
  std::optional<ProjectileConfig> projectile{};
  std::optional<AbilityVFXConfig> abilityVfxConfig{};
  std::optional<Json> notificationPopup{};
  std::optional<Json> playerVfx{};
  std::optional<std::vector<CardEffect>> chainedEffects{};
  std::optional<std::string> chainCondition{};
  std::optional<Json> actionLog{};
  std::optional<std::vector<std::string>> tags{};
  std::optional<std::string> iconId{};
  std::optional<std::string> devNotes{};
  std::optional<Json> aiHint{};
  bool overheal = false;
  std::optional<std::vector<std::string>> abilities{};
  std::optional<std::string> stat{};

  // Takes any word: a word that no table lists reads as `other`. The card reader refuses it.
  static CardEffect fromJson(const Json& json);
  // Every key in table order, unset members as null. Trap placement also copies effects onto a
  // tile trap in this form.
  Json toJson() const;

  // The target's value; `other` when the effect names no target.
  EffectTarget targetKind() const { return target ? target->kind() : EffectTarget::other; }

  // `intValue` when set; else `value` when it is an integer, or a text spelling one (an optional
  // sign and decimal digits); else null. A real `value` (7.0) or a text such as "2.5" gives null.
  std::optional<std::int64_t> effectiveIntValue() const;
  // The first that is set of `intValue`, `valueMap`, `statMods` (as its JSON form) and `value`;
  // null when none is.
  Json effectiveValue() const;
  // The manifest words under "require_manifest" of the target filter when it is an array; else
  // empty. Elements that are not texts are skipped.
  std::vector<std::string> filterRequiredManifests() const;
  // True only when the target filter's "exclude_structures" is the JSON flag true.
  bool filterExcludesStructures() const;

  bool operator==(const CardEffect&) const = default;
};

// The manifest a damage effect deals: its value map's "damage_type" when that names one of the
// nine manifests, else the first of its tags that does; null when neither does. The chain's damage
// actions, spell damage and the computer opponent all judge a damage effect by this one rule.
std::optional<std::string> getDamageManifest(const CardEffect& effect);

}  // namespace zv
