/*
 * Builds shields, ages them once per battle phase and writes them out as JSON or text. The three
 * factories differ only in the type and duration they pass to one shared builder, which starts
 * every shield at full value. A tick changes the shield in place and only reports that it ran out,
 * so taking it off the unit is left to the caller.
 */
#include "game/core/models/shield.h"

#include <utility>

#include "core/text/format.h"

namespace zv {
namespace {

ShieldInstance makeShield(IdSequence& ids, ShieldType type, ShieldOptions options, std::optional<int> duration) {
  ShieldInstance shield;
  shield.id = generateShieldId(ids);
  shield.type = type;
  shield.currentValue = options.value;
  shield.maxValue = options.value;
  shield.remainingDuration = duration;
  // The options arrive by value, so the builder owns them and can move their strings, lists and
  // maps into the shield.
  shield.manifestFilter = std::move(options.manifestFilter);
  shield.appliedBattlePhase = options.appliedBattlePhase;
  shield.sourceCardId = std::move(options.sourceCardId);
  shield.displayName = std::move(options.displayName);
  shield.grantedStats = std::move(options.grantedStats);
  shield.grantedManifestAtk = std::move(options.grantedManifestAtk);
  shield.grantedManifestDef = std::move(options.grantedManifestDef);
  shield.grantedAbilities = std::move(options.grantedAbilities);
  return shield;
}

// An unset optional becomes an explicit null, so its key still appears in the JSON.
template <typename T>
Json orNull(const std::optional<T>& value) {
  if (!value) return nullptr;
  return *value;
}

}  // namespace

std::string generateShieldId(IdSequence& ids) { return ids.next("shield"); }

ShieldInstance createPermanentShield(IdSequence& ids, ShieldOptions options) {
  return makeShield(ids, ShieldType::permanent, std::move(options), std::nullopt);
}

ShieldInstance createTimedShield(IdSequence& ids, ShieldOptions options, int duration) {
  return makeShield(ids, ShieldType::timed, std::move(options), duration);
}

ShieldInstance createDecayingShield(IdSequence& ids, ShieldOptions options) {
  return makeShield(ids, ShieldType::decaying, std::move(options), std::nullopt);
}

bool ShieldInstance::tickBattlePhase() {
  switch (type) {
    case ShieldType::decaying:
      // A shield of 3 goes to 2, 1 and 0, and the third tick returns true. maxValue keeps the
      // starting value.
      currentValue -= 1;
      return currentValue <= 0;
    case ShieldType::timed:
      if (!remainingDuration) return false;
      *remainingDuration -= 1;
      // A duration of 2 gives false on the first tick and true on the second. Later ticks keep
      // counting below 0 and return true again.
      return *remainingDuration <= 0;
    case ShieldType::permanent:
      return false;
  }
  return false;
}

// Presence counts, not size: a map holding a single entry of 0 still makes this true.
bool ShieldInstance::hasBonuses() const {
  return !grantedStats.empty() || !grantedManifestAtk.empty() || !grantedManifestDef.empty() ||
         !grantedAbilities.empty();
}

std::string ShieldInstance::durationDisplay() const {
  switch (type) {
    case ShieldType::permanent:
      return "Permanent";
    case ShieldType::decaying:
      return std::to_string(currentValue) + " (decays)";
    case ShieldType::timed:
      return remainingDuration ? std::to_string(*remainingDuration) + " phases" : "∞";
  }
  return "";
}

Json ShieldInstance::toJson() const {
  Json out = Json::object();
  out["id"] = id;
  out["type"] = kShieldTypeTable.name(type);
  out["currentValue"] = currentValue;
  out["maxValue"] = maxValue;
  out["remainingDuration"] = orNull(remainingDuration);
  out["manifestFilter"] = orNull(manifestFilter);
  out["appliedBattlePhase"] = appliedBattlePhase;
  out["sourceCardId"] = orNull(sourceCardId);
  out["displayName"] = orNull(displayName);
  // Unlike the optional fields above, empty bonuses leave no key at all, so a reader must take a
  // missing key as no bonus.
  if (!grantedStats.empty()) out["grantedStats"] = statMapToJson(grantedStats);
  if (!grantedManifestAtk.empty()) out["grantedManifestAtk"] = statMapToJson(grantedManifestAtk);
  if (!grantedManifestDef.empty()) out["grantedManifestDef"] = statMapToJson(grantedManifestDef);
  if (!grantedAbilities.empty()) out["grantedAbilities"] = grantedAbilities;
  return out;
}

std::string ShieldInstance::toString() const {
  // Only an unset filter prints as universal; a filter that is set but empty still goes through
  // join.
  const std::string filter = manifestFilter ? join(*manifestFilter, "+") : "universal";
  return "Shield(" + id + ": " + std::to_string(currentValue) + "/" + std::to_string(maxValue) + " " +
         std::string(kShieldTypeTable.name(type)) + " [" + filter + "])";
}

}  // namespace zv
