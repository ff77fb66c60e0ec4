/*
 * Converts the configuration records of a card effect, and the cast cost of a card, between JSON
 * and structs, and answers a few questions about the loaded values. Each `fromJson` wraps the
 * object in a `JsonReader` labelled with the record's name, fills a default-constructed record key
 * by key and returns it; the matching `toJson` writes the same keys in the same order. The key
 * strings are spelled out separately in the two directions, so a renamed key has to change in both
 * or a round trip loses the value. The `CastCost` predicates and display text work only from the
 * members already read.
 */
#include "models/effect_config.h"

#include "core/json/json_reader.h"

namespace zv {

// The keys of this record are camelCase, while the other records here use snake_case. No key is
// required, so a configuration may carry nothing at all; `hasSettings` tells that case apart.
AbilityVFXConfig AbilityVFXConfig::fromJson(const Json& json) {
  const JsonReader r(json, "AbilityVFXConfig");
  AbilityVFXConfig out;
  out.castEffectId = r.optionalText("castEffectId");
  out.targetEffectId = r.optionalText("targetEffectId");
  out.useProjectile = r.flag("useProjectile", false);
  out.delayMs = r.optionalInt("delayMs");
  out.scale = r.optionalReal("scale");
  out.colorTint = r.optionalText("colorTint");
  return out;
}

// An unset member becomes an explicit null here, whereas `toVfxConfigMap` leaves its key out.
Json AbilityVFXConfig::toJson() const {
  Json j = Json::object();
  j["castEffectId"] = jsonOrNull(castEffectId);
  j["targetEffectId"] = jsonOrNull(targetEffectId);
  j["useProjectile"] = useProjectile;
  j["delayMs"] = jsonOrNull(delayMs);
  j["scale"] = jsonOrNull(scale);
  j["colorTint"] = jsonOrNull(colorTint);
  return j;
}

// The tests ask whether a member is set, not whether it is non-zero: a `delayMs` of 0 is still
// written, so whoever reads the map can tell "no delay" from "not given".
Json AbilityVFXConfig::toVfxConfigMap() const {
  Json j = Json::object();
  if (castEffectId) j["castEffectId"] = *castEffectId;
  if (targetEffectId) j["targetEffectId"] = *targetEffectId;
  j["useProjectile"] = useProjectile;
  if (delayMs) j["delayMs"] = *delayMs;
  if (scale) j["scale"] = *scale;
  if (colorTint) j["colorTint"] = *colorTint;
  return j;
}

// The optionals count by presence and `useProjectile` by its value. A configuration holding only
// `delayMs` = 0 therefore has settings, while one holding only `useProjectile` = false has none.
bool AbilityVFXConfig::hasSettings() const {
  return castEffectId || targetEffectId || useProjectile || delayMs || scale || colorTint;
}

// Only `type` is required. The defaults given here repeat the member initialisers in the header;
// change both together, or a record built in code and one read from JSON without the key would
// differ, for example in a travel speed of 1000.
ProjectileConfig ProjectileConfig::fromJson(const Json& json) {
  const JsonReader r(json, "ProjectileConfig");
  ProjectileConfig out;
  out.type = r.requiredText("type");
  out.travelSpeed = r.integer("travel_speed", 1000);
  out.trailVfxId = r.optionalText("trail_vfx_id");
  out.homing = r.flag("homing", false);
  out.homingStrength = r.real("homing_strength", 0.5);
  out.arcHeight = r.integer("arc_height", 0);
  out.impactVfxId = r.optionalText("impact_vfx_id");
  out.impactSfxId = r.optionalText("impact_sfx_id");
  out.spriteId = r.optionalText("sprite_id");
  out.scale = r.real("scale", 1.0);
  out.rotation = r.text("rotation", "face_direction");
  out.spinSpeed = r.optionalInt("spin_speed");
  out.piercing = r.flag("piercing", false);
  // Read independently of `piercing`, so a limit given beside `piercing` = false is kept and
  // written back.
  out.maxPierce = r.optionalInt("max_pierce");
  return out;
}

// Defaults are written out too: a record read from just a `type` comes back with all fourteen
// keys, the unset optionals as null.
Json ProjectileConfig::toJson() const {
  Json j = Json::object();
  j["type"] = type;
  j["travel_speed"] = travelSpeed;
  j["trail_vfx_id"] = jsonOrNull(trailVfxId);
  j["homing"] = homing;
  j["homing_strength"] = homingStrength;
  j["arc_height"] = arcHeight;
  j["impact_vfx_id"] = jsonOrNull(impactVfxId);
  j["impact_sfx_id"] = jsonOrNull(impactSfxId);
  j["sprite_id"] = jsonOrNull(spriteId);
  j["scale"] = scale;
  j["rotation"] = rotation;
  j["spin_speed"] = jsonOrNull(spinSpeed);
  j["piercing"] = piercing;
  j["max_pierce"] = jsonOrNull(maxPierce);
  return j;
}

EffectSFXConfig EffectSFXConfig::fromJson(const Json& json) {
  const JsonReader r(json, "EffectSFXConfig");
  EffectSFXConfig out;
  out.sfxId = r.requiredText("sfx_id");
  out.volume = r.real("volume", 0.8);
  out.delayMs = r.integer("delay_ms", 0);
  out.randomPitch = r.flag("random_pitch", false);
  out.pitchVariance = r.real("pitch_variance", 0.1);
  // Kept optional, unlike the volume and the variance, so that "no pitch given" stays distinct
  // from every number and is written back as null.
  out.pitch = r.optionalReal("pitch");
  out.positional = r.flag("positional", true);
  return out;
}

Json EffectSFXConfig::toJson() const {
  Json j = Json::object();
  j["sfx_id"] = sfxId;
  j["volume"] = volume;
  j["delay_ms"] = delayMs;
  j["random_pitch"] = randomPitch;
  j["pitch_variance"] = pitchVariance;
  j["pitch"] = jsonOrNull(pitch);
  j["positional"] = positional;
  return j;
}

// Both `vfx_id` and `duration_ms` are required. The header's duration of 0 is thus seen only in a
// record built in code, never as a fallback for a missing key.
EffectVFXConfig EffectVFXConfig::fromJson(const Json& json) {
  const JsonReader r(json, "EffectVFXConfig");
  EffectVFXConfig out;
  out.vfxId = r.requiredText("vfx_id");
  out.durationMs = r.requiredInt("duration_ms");
  out.spawnPoint = r.text("spawn_point", "target");
  out.scale = r.real("scale", 1.0);
  // Remains optional so that a missing position is not confused with a map that has no entries.
  out.customPosition = json_maps::optionalRealMap(r, "custom_position");
  out.delayMs = r.integer("delay_ms", 0);
  out.followTarget = r.flag("follow_target", false);
  out.params = r.optionalMap("params");
  return out;
}

Json EffectVFXConfig::toJson() const {
  Json j = Json::object();
  j["vfx_id"] = vfxId;
  j["duration_ms"] = durationMs;
  j["spawn_point"] = spawnPoint;
  j["scale"] = scale;
  j["custom_position"] = json_maps::toJson(customPosition);
  j["delay_ms"] = delayMs;
  j["follow_target"] = followTarget;
  j["params"] = jsonOrNull(params);
  return j;
}

// `params` stays unset when it is not given and `toJson` then writes null; `EffectCondition`
// substitutes an empty object instead.
EffectCost EffectCost::fromJson(const Json& json) {
  const JsonReader r(json, "EffectCost");
  EffectCost out;
  out.type = r.requiredText("type");
  out.amount = r.integer("amount", 1);
  out.isCost = r.flag("is_cost", true);
  out.params = r.optionalMap("params");
  return out;
}

Json EffectCost::toJson() const {
  Json j = Json::object();
  j["type"] = type;
  j["amount"] = amount;
  j["is_cost"] = isCost;
  j["params"] = jsonOrNull(params);
  return j;
}

EffectCondition EffectCondition::fromJson(const Json& json) {
  const JsonReader r(json, "EffectCondition");
  EffectCondition out;
  out.type = r.requiredText("type");
  // The empty-object default lets code look into `params` without first testing for presence, and
  // makes `toJson` write {} where the key was missing.
  out.params = r.map("params", Json::object());
  out.description = r.optionalText("description");
  return out;
}

Json EffectCondition::toJson() const {
  Json j = Json::object();
  j["type"] = type;
  j["params"] = params;
  j["description"] = jsonOrNull(description);
  return j;
}

// `stat_changes` is the one key that must be present. The rest describe lifetime and stacking;
// without them the modifier is "turn_based", not stackable and of stack type "replace", with no
// duration value or stack limit.
StatModTemplate StatModTemplate::fromJson(const Json& json) {
  const JsonReader r(json, "StatModTemplate");
  StatModTemplate out;
  out.statChanges = json_maps::requiredStrictIntMap(r, "stat_changes");
  out.durationType = r.text("duration_type", "turn_based");
  out.durationValue = r.optionalInt("duration_value");
  out.stackable = r.flag("stackable", false);
  out.stackType = r.text("stack_type", "replace");
  out.maxStacks = r.optionalInt("max_stacks");
  out.category = r.optionalText("category");
  out.displayName = r.optionalText("display_name");
  out.iconId = r.optionalText("icon_id");
  return out;
}

Json StatModTemplate::toJson() const {
  Json j = Json::object();
  j["stat_changes"] = json_maps::toJson(statChanges);
  j["duration_type"] = durationType;
  j["duration_value"] = jsonOrNull(durationValue);
  j["stackable"] = stackable;
  j["stack_type"] = stackType;
  j["max_stacks"] = jsonOrNull(maxStacks);
  j["category"] = jsonOrNull(category);
  j["display_name"] = jsonOrNull(displayName);
  j["icon_id"] = jsonOrNull(iconId);
  return j;
}

// The first three members are taken as raw JSON of whatever type, since their meaning depends on
// the handler that evaluates them; only the description is read as text.
ConditionalValue ConditionalValue::fromJson(const Json& json) {
  const JsonReader r(json, "ConditionalValue");
  ConditionalValue out;
  out.condition = r.any("condition");
  out.value = r.any("value");
  out.elseValue = r.any("else_value");
  out.description = r.optionalText("description");
  return out;
}

// The raw members are assigned directly because they are JSON already; `jsonOrNull` is needed only
// for the optional description.
Json ConditionalValue::toJson() const {
  Json j = Json::object();
  j["condition"] = condition;
  j["value"] = value;
  j["else_value"] = elseValue;
  j["description"] = jsonOrNull(description);
  return j;
}

// No key is required. The subtype lists and the hit point bounds have no default value: unset
// means no such restriction was given, which differs from an empty list or a bound of 0.
CastCostFilter CastCostFilter::fromJson(const Json& json) {
  const JsonReader r(json, "CastCostFilter");
  CastCostFilter out;
  out.excludeChampion = r.flag("exclude_champion", false);
  out.excludeStructure = r.flag("exclude_structure", false);
  out.owner = r.text("owner", "self");
  out.requiredSubtypes = r.optionalTextList("required_subtypes");
  out.excludedSubtypes = r.optionalTextList("excluded_subtypes");
  out.minHp = r.optionalInt("min_hp");
  out.maxHp = r.optionalInt("max_hp");
  return out;
}

Json CastCostFilter::toJson() const {
  Json j = Json::object();
  j["exclude_champion"] = excludeChampion;
  j["exclude_structure"] = excludeStructure;
  j["owner"] = owner;
  j["required_subtypes"] = jsonOrNull(requiredSubtypes);
  j["excluded_subtypes"] = jsonOrNull(excludedSubtypes);
  j["min_hp"] = jsonOrNull(minHp);
  j["max_hp"] = jsonOrNull(maxHp);
  return j;
}

CastCost CastCost::fromJson(const Json& json) {
  const JsonReader r(json, "CastCost");
  CastCost out;
  out.type = r.requiredText("type");
  out.count = r.integer("count", 1);
  // A missing filter stays unset rather than becoming a default `CastCostFilter`, so `toJson` can
  // write null again.
  out.filter = r.optionalRecord<CastCostFilter>("filter");
  out.description = r.optionalText("description");
  return out;
}

Json CastCost::toJson() const {
  Json j = Json::object();
  j["type"] = type;
  j["count"] = count;
  j["filter"] = jsonOrNull(filter);
  j["description"] = jsonOrNull(description);
  return j;
}

// Like the two tests below, this needs an exact type word and a positive count. At most one of the
// three can hold, and with a count of 0 none does.
bool CastCost::requiresHpPayment() const { return type == "pay_hp" && count > 0; }

bool CastCost::requiresDiscard() const { return type == "discard_cards" && count > 0; }

bool CastCost::requiresUnitSacrifice() const { return type == "sacrifice_units" && count > 0; }

// Negative counts are free as well. An unknown type with a count of 2 is neither free nor matched
// by the three tests above, so a caller cannot take "not free" to mean that one of them holds.
bool CastCost::isFreeCost() const { return type == "none" || count < 1; }

// The description wins over everything, even for a "none" cost, which otherwise shows no text.
std::string CastCost::displayString() const {
  if (description) return *description;
  const std::string amount = std::to_string(count);
  // Used for units and cards only: a count of 1 gives "Discard 1 card", 2 gives "Discard 2 cards".
  const char* plural = count > 1 ? "s" : "";
  if (type == "sacrifice_units") return "Tribute " + amount + " unit" + plural;
  if (type == "discard_cards") return "Discard " + amount + " card" + plural;
  if (type == "pay_hp") return "Pay " + amount + " HP";
  // Has to come before the fallback, which would turn a "none" cost with count 1 into "none: 1".
  if (type == "none") return "";
  return type + ": " + amount;
}

}  // namespace zv
