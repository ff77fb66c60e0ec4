/*
 * Reads one card effect from JSON, writes it back, and answers a few derived questions about it.
 * Most members are copied straight between key and field, while nested records and chained effects
 * go through their own readers. Several keys can carry an effect's value, and the effective...
 * methods settle which one counts. The filter and damage manifest queries look into the loosely
 * typed maps at the time of the call and treat content of an unexpected kind as absent.
 */
#include "models/card_effect.h"

#include <algorithm>
#include <charconv>
#include <string_view>

#include "core/json/json_reader.h"
#include "models/card_stats.h"

namespace zv {
namespace {

// An optional sign followed by at least one decimal digit, and nothing else; out of range gives null.
std::optional<std::int64_t> parseIntegerText(std::string_view text) {
  std::string_view digits = text;
  if (!digits.empty() && (digits.front() == '+' || digits.front() == '-')) digits.remove_prefix(1);
  // Also settles two cases for the code below: an empty text stops here, so text.front() has a
  // character to read, and "+-5" fails on its second sign, which would otherwise be parsed as -5
  // once the plus is cut.
  if (digits.empty() || !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
    return std::nullopt;
  // from_chars takes a minus sign but no plus sign.
  const std::string_view number = text.front() == '+' ? text.substr(1) : text;
  std::int64_t out = 0;
  const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), out);
  // "9223372036854775808" is one above the 64-bit maximum and gives null, while
  // "-9223372036854775808" still fits.
  if (error != std::errc() || end != number.data() + number.size()) return std::nullopt;
  return out;
}

}  // namespace

// Every key needs a matching line in toJson, since a member read but not written would vanish when
// an effect is copied through JSON.
CardEffect CardEffect::fromJson(const Json& json) {
  const JsonReader r(json, "CardEffect");
  CardEffect out;
  out.trigger = r.requiredText("trigger");
  out.effect = r.requiredText("effect");
  out.description = r.text("description", "");
  out.target = r.optionalText("target");
  out.targetFilter = r.optionalMap("target_filter");
  // Radius, value, condition and cost stay as raw JSON, because their kind varies from card to
  // card; whoever uses them must test the kind first.
  out.radius = r.any("radius");
  out.value = r.any("value");
  out.intValue = r.optionalInt("int_value");
  out.valueMap = r.optionalMap("value_map");
  out.statMods = r.optionalRecord<StatModTemplate>("stat_mods");
  out.conditionalValues = r.optionalRecordList<ConditionalValue>("conditional_values");
  out.condition = r.any("condition");
  out.effectCondition = r.optionalRecord<EffectCondition>("effect_condition");
  out.phaseCondition = r.optionalText("phase_condition");
  out.duration = r.optionalText("duration");
  out.frequency = r.optionalText("frequency");
  out.maxStacks = r.optionalInt("max_stacks");
  out.cost = r.any("cost");
  out.costConfig = r.optionalRecord<EffectCost>("cost_config");
  out.vfx = r.optionalRecord<EffectVFXConfig>("vfx");
  out.sfx = r.optionalRecord<EffectSFXConfig>("sfx");
  out.projectile = r.optionalRecord<ProjectileConfig>("projectile");
  // This key is in camel case unlike its neighbours, and toJson spells it the same way. Changing
  // one side alone would lose the record on a round trip.
  out.abilityVfxConfig = r.optionalRecord<AbilityVFXConfig>("abilityVfxConfig");
  out.notificationPopup = r.optionalMap("notification_popup");
  out.playerVfx = r.optionalMap("player_vfx");
  // Calls this same function for each element; the recursion ends at effects that carry no chain
  // of their own.
  out.chainedEffects = r.optionalRecordList<CardEffect>("chained_effects");
  out.chainCondition = r.optionalText("chain_condition");
  out.actionLog = r.optionalMap("action_log");
  out.tags = r.optionalTextList("tags");
  out.iconId = r.optionalText("icon_id");
  out.devNotes = r.optionalText("dev_notes");
  out.aiHint = r.optionalMap("ai_hint");
  out.overheal = r.flag("overheal", false);
  out.abilities = r.optionalTextList("abilities");
  out.stat = r.optionalText("stat");
  return out;
}

Json CardEffect::toJson() const {
  Json j = Json::object();
  j["trigger"] = trigger;
  j["effect"] = effect;
  j["description"] = description;
  j["target"] = jsonOrNull(target);
  j["target_filter"] = jsonOrNull(targetFilter);
  j["radius"] = radius;
  j["value"] = value;
  j["int_value"] = jsonOrNull(intValue);
  j["value_map"] = jsonOrNull(valueMap);
  j["stat_mods"] = jsonOrNull(statMods);
  j["conditional_values"] = recordListToJson(conditionalValues);
  j["condition"] = condition;
  j["effect_condition"] = jsonOrNull(effectCondition);
  j["phase_condition"] = jsonOrNull(phaseCondition);
  j["duration"] = jsonOrNull(duration);
  j["frequency"] = jsonOrNull(frequency);
  j["max_stacks"] = jsonOrNull(maxStacks);
  j["cost"] = cost;
  j["cost_config"] = jsonOrNull(costConfig);
  j["vfx"] = jsonOrNull(vfx);
  j["sfx"] = jsonOrNull(sfx);
  j["projectile"] = jsonOrNull(projectile);
  j["abilityVfxConfig"] = jsonOrNull(abilityVfxConfig);
  j["notification_popup"] = jsonOrNull(notificationPopup);
  j["player_vfx"] = jsonOrNull(playerVfx);
  j["chained_effects"] = recordListToJson(chainedEffects);
  j["chain_condition"] = jsonOrNull(chainCondition);
  j["action_log"] = jsonOrNull(actionLog);
  j["tags"] = jsonOrNull(tags);
  j["icon_id"] = jsonOrNull(iconId);
  j["dev_notes"] = jsonOrNull(devNotes);
  j["ai_hint"] = jsonOrNull(aiHint);
  j["overheal"] = overheal;
  j["abilities"] = jsonOrNull(abilities);
  j["stat"] = jsonOrNull(stat);
  return j;
}

// Presence decides, not size: an `intValue` of 0 still wins over a `value` of 5. With no
// `intValue`, a `value` of "+4" gives 4.
std::optional<std::int64_t> CardEffect::effectiveIntValue() const {
  if (intValue) return intValue;
  if (value.is_number_integer()) return jsonAsInt(value);
  if (value.is_string()) return parseIntegerText(value.get_ref<const std::string&>());
  return std::nullopt;
}

// Can differ from effectiveIntValue: with a value map and a `value` of 5 but no `intValue`, this
// gives the map while the other gives 5.
Json CardEffect::effectiveValue() const {
  if (intValue) return *intValue;
  if (valueMap) return *valueMap;
  if (statMods) return statMods->toJson();
  return value;
}

// Words are returned in file order, duplicates included, and are not checked against the list of
// manifests.
std::vector<std::string> CardEffect::filterRequiredManifests() const {
  std::vector<std::string> out;
  if (!targetFilter) return out;
  const auto it = targetFilter->find("require_manifest");
  if (it == targetFilter->end() || !it->is_array()) return out;
  for (const Json& word : *it)
    if (word.is_string()) out.push_back(word.get<std::string>());
  return out;
}

bool CardEffect::filterExcludesStructures() const {
  if (!targetFilter) return false;
  const auto it = targetFilter->find("exclude_structures");
  // The order of the tests matters: the flag is fetched only once it is known to exist and to be a
  // boolean. The text "true" or the number 1 therefore counts as false.
  return it != targetFilter->end() && it->is_boolean() && it->get<bool>();
}

// A "damage_type" that is no manifest does not end the search; the tags are still tried.
std::optional<std::string> getDamageManifest(const CardEffect& effect) {
  if (effect.valueMap && effect.valueMap->is_object()) {
    const auto type = effect.valueMap->find("damage_type");
    if (type != effect.valueMap->end() && type->is_string() && isManifest(type->get_ref<const std::string&>())) {
      return type->get<std::string>();
    }
  }
  if (effect.tags) {
    // Tag order decides when several tags name manifests: the earliest is returned.
    for (const auto& tag : *effect.tags) {
      if (isManifest(tag)) return tag;
    }
  }
  return std::nullopt;
}

}  // namespace zv
