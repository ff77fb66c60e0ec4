/*
 * Turns named modifiers on a unit into numbers, JSON and display text, and decides whether an
 * attack target meets a combat condition. An instance keeps its modifiers per stack, and the
 * effective maps are worked out from the current stack count on each call, so addStacks needs no
 * follow-up step. Durations run down in tickTurn and are restored by refreshDuration. These
 * methods change only the instance itself: taking an expired one off its unit is up to the caller,
 * who learns of it from tickTurn's result.
 */
#include "game/core/models/buff_debuff.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/json/json_reader.h"
#include "core/math/saturating.h"
#include "core/text/format.h"
#include "game/core/models/unit_on_board.h"

namespace zv {
namespace {

// Builds a new map and leaves the stored per-stack values alone. A value of -2 at 3 stacks gives
// -6, and a product beyond the int range stops at its limit instead of wrapping.
StatMap timesStacks(const StatMap& modifiers, int stacks) {
  StatMap out;
  for (const auto& [key, value] : modifiers) out.emplace(key, saturatingMul(value, stacks));
  return out;
}

// The text form of a hit-point bound: the fraction as a whole percentage, truncated. A hair is
// added first so that fractions such as 0.29, which doubles hold just below their value, still
// read 29 and not 28.
int percentOf(double fraction) { return static_cast<int>(std::trunc(fraction * 100.0 + 1e-9)); }

// Empty when the maximum is 0 or less, which also keeps the division from meeting a zero. The
// result is not clamped: 12 HP of a maximum of 10 gives 1.2.
std::optional<double> hpFraction(const UnitOnBoard& target) {
  const int maxHp = target.maxHp();
  if (maxHp <= 0) return std::nullopt;
  return static_cast<double>(target.hp) / static_cast<double>(maxHp);
}

// An unset field leaves its key out altogether instead of writing a null, so a reader can tell it
// from a set value by the key alone.
template <typename T>
void putIfSet(Json& out, const char* key, const std::optional<T>& value) {
  if (value) out[key] = *value;
}

void putIfNotEmpty(Json& out, const char* key, const StatMap& value) {
  if (!value.empty()) out[key] = statMapToJson(value);
}

void putIfNotEmpty(Json& out, const char* key, const std::vector<std::string>& value) {
  if (!value.empty()) out[key] = value;
}

}  // namespace

// --- CombatCondition ------------------------------------------------------------------------------

CombatCondition CombatCondition::fromJson(const Json& json) {
  const JsonReader r(json, "CombatCondition");
  CombatCondition out;
  out.targetKarma = r.optionalText("target_karma");
  out.targetType = r.optionalText("target_type");
  out.targetSubtype = r.optionalText("target_subtype");
  out.targetMinHpPercent = r.optionalReal("target_min_hp_percent");
  out.targetMaxHpPercent = r.optionalReal("target_max_hp_percent");
  out.targetHasStatus = r.optionalText("target_has_status");
  out.targetNotStatus = r.optionalText("target_not_status");
  return out;
}

Json CombatCondition::toJson() const {
  // Starts as an object so that a condition with no field set still writes an empty object.
  Json out = Json::object();
  putIfSet(out, "target_karma", targetKarma);
  putIfSet(out, "target_type", targetType);
  putIfSet(out, "target_subtype", targetSubtype);
  putIfSet(out, "target_min_hp_percent", targetMinHpPercent);
  putIfSet(out, "target_max_hp_percent", targetMaxHpPercent);
  putIfSet(out, "target_has_status", targetHasStatus);
  putIfSet(out, "target_not_status", targetNotStatus);
  return out;
}

// Each set field can only rule the target out, so the set fields combine as "and", and a condition
// without fields is met by any target. The target's card must be present when karma or subtype is
// set.
bool CombatCondition::isMet(const UnitOnBoard& target) const {
  if (targetKarma && target.card->karma != *targetKarma) return false;
  // The condition holds the category as text, so the target's enum value is turned into its table
  // name before comparing.
  if (targetType && kUnitCategoryTable.name(target.category) != *targetType) return false;
  if (targetSubtype && target.card->subtype != *targetSubtype) return false;
  // The fraction is worked out only when a bound is set; a target without positive maximum HP can
  // therefore still meet a condition that has no bounds.
  if (targetMinHpPercent || targetMaxHpPercent) {
    const std::optional<double> fraction = hpFraction(target);
    if (!fraction) return false;
    // Only values strictly outside a bound fail: 5 HP of 10 meets both a minimum and a maximum of
    // 0.5.
    if (targetMinHpPercent && *fraction < *targetMinHpPercent) return false;
    if (targetMaxHpPercent && *fraction > *targetMaxHpPercent) return false;
  }
  if (targetHasStatus && !target.hasStatus(*targetHasStatus)) return false;
  if (targetNotStatus && target.hasStatus(*targetNotStatus)) return false;
  return true;
}

std::string CombatCondition::toString() const {
  std::vector<std::string> phrases;
  if (targetKarma) phrases.push_back("vs " + *targetKarma + " karma");
  if (targetType) phrases.push_back("vs " + *targetType);
  if (targetSubtype) phrases.push_back("vs " + *targetSubtype);
  if (targetMinHpPercent) phrases.push_back("target HP >= " + std::to_string(percentOf(*targetMinHpPercent)) + "%");
  if (targetMaxHpPercent) phrases.push_back("target HP <= " + std::to_string(percentOf(*targetMaxHpPercent)) + "%");
  if (targetHasStatus) phrases.push_back("target has " + *targetHasStatus);
  if (targetNotStatus) phrases.push_back("target not " + *targetNotStatus);
  // Matches isMet, which accepts any target when no field is set.
  if (phrases.empty()) return "always";
  return join(phrases, ", ");
}

// --- BuffDebuffInstance ---------------------------------------------------------------------------

std::string generateBuffDebuffId(IdSequence& ids) { return ids.next("bd"); }

StatMap BuffDebuffInstance::getEffectiveStatModifiers() const { return timesStacks(statModifiers, stacks); }

StatMap BuffDebuffInstance::getEffectiveManifestAtkModifiers() const {
  return timesStacks(manifestAtkModifiers, stacks);
}

StatMap BuffDebuffInstance::getEffectiveManifestDefModifiers() const {
  return timesStacks(manifestDefModifiers, stacks);
}

bool BuffDebuffInstance::addStacks(int n) {
  if (n < 1) return false;
  // Without a cap the count can stop only at the int limit. There the saturating sum equals the
  // old count, and the call reports no change.
  if (!maxStacks) {
    const int before = stacks;
    stacks = saturatingAdd(stacks, n);
    return stacks != before;
  }
  // A cap below 1 inverts the clamp's range; the lower bound, 1, wins.
  const int target = *maxStacks < 1 ? 1 : std::clamp(saturatingAdd(stacks, n), 1, *maxStacks);
  // With 2 stacks, a cap of 3 and n = 5, the target is 3 and the count rises by one. With 5 stacks
  // and the same cap the target is also 3, but the count stays at 5 and the result is false.
  if (stacks >= target) return false;
  stacks = target;
  return true;
}

void BuffDebuffInstance::refreshDuration() {
  // An instance made without a maximum duration keeps whatever count it has left.
  if (maxDuration) remainingDuration = maxDuration;
}

bool BuffDebuffInstance::tickTurn() {
  // Battle-based, end-of-turn and until-action instances are left untouched here, even when they
  // carry a remaining duration.
  if (durationMode != DurationMode::turnBased && durationMode != DurationMode::stacking) return false;
  // A count already at 0 is not ticked again, so running out is reported once: 1 drops to 0 and
  // returns true, and the next call returns false.
  if (!remainingDuration || *remainingDuration <= 0) return false;
  *remainingDuration -= 1;
  return *remainingDuration <= 0;
}

std::string BuffDebuffInstance::durationDisplay() const {
  const std::string count = remainingDuration ? std::to_string(*remainingDuration) : "?";
  switch (durationMode) {
    case DurationMode::permanent:
      return "∞";
    case DurationMode::turnBased:
    case DurationMode::stacking:
      return count + "T";
    case DurationMode::battleBased:
      return count + "B";
    case DurationMode::endOfTurn:
      return "EOT";
    case DurationMode::untilAction:
      return "Act";
  }
  // The switch returns for each named mode; this line gives a value outside them a result too.
  return count;
}

Json BuffDebuffInstance::toJson() const {
  Json out = Json::object();
  out["id"] = id;
  out["type"] = kBuffDebuffTypeTable.name(type);
  out["category"] = kBuffDebuffCategoryTable.name(category);
  out["name"] = name;
  putIfSet(out, "description", description);
  putIfSet(out, "sourceCardId", sourceCardId);
  putIfSet(out, "sourceName", sourceName);
  putIfSet(out, "iconId", iconId);
  out["durationMode"] = kDurationModeTable.name(durationMode);
  putIfSet(out, "remainingDuration", remainingDuration);
  putIfSet(out, "maxDuration", maxDuration);
  out["stacks"] = stacks;
  putIfSet(out, "maxStacks", maxStacks);
  out["canBeDispelled"] = canBeDispelled;
  putIfNotEmpty(out, "statModifiers", statModifiers);
  putIfNotEmpty(out, "manifestAtkModifiers", manifestAtkModifiers);
  putIfNotEmpty(out, "manifestDefModifiers", manifestDefModifiers);
  putIfNotEmpty(out, "grantedAbilities", grantedAbilities);
  putIfNotEmpty(out, "removedAbilities", removedAbilities);
  putIfSet(out, "dotDamage", dotDamage);
  putIfSet(out, "dotManifest", dotManifest);
  out["visibleToEnemy"] = true;
  if (combatCondition) out["combatCondition"] = combatCondition->toJson();
  out["appliedTurn"] = appliedTurn;
  out["appliedBattlePhase"] = appliedBattlePhase;
  putIfSet(out, "applyVfxId", applyVfxId);
  putIfSet(out, "tickVfxId", tickVfxId);
  putIfSet(out, "expireVfxId", expireVfxId);
  putIfSet(out, "onExpireEffect", onExpireEffect);
  return out;
}

// A single stack and a permanent duration are left out, so a plain permanent instance reads
// "BuffDebuff(Rage)".
std::string BuffDebuffInstance::toString() const {
  std::string out = "BuffDebuff(" + name;
  if (stacks >= 2) out += " x" + std::to_string(stacks);
  if (durationMode != DurationMode::permanent) out += " (" + durationDisplay() + ")";
  return out + ")";
}

}  // namespace zv
