/*
 * Runs the card effects that fire when a battle phase starts and ends, changing the units and
 * returning the buffs and messages produced. Both entry points walk a unit's card effects in card
 * order, filter by trigger and condition, and hand each match to a handler that returns a finished
 * buff or nothing. Healing, statuses and buildup counters change on the unit at once, while new
 * buffs are collected and put on after the walk. Progress towards stealth or invisibility lives in
 * the unit's buildupCounters between calls, so the phase-end step has to run once per battle phase
 * for the count to be right.
 */
#include "game/core/systems/battle_turn_trigger_system.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <utility>

#include "core/json/json.h"
#include "core/math/saturating.h"
#include "core/text/format.h"

namespace zv {

namespace {

constexpr const char* kBattleTurnTriggerSystemLogTag = "[BattleTurnTriggerSystem] ";
constexpr int kDefaultHealSelf = 2;
constexpr int kDefaultStealthThreshold = 2;
constexpr int kDefaultInvisibilityThreshold = 3;
constexpr int kDefaultInvisibilityBattlePhases = 2;

// Player 2 watches player 1's units; player 1 watches player 2's and the neutral ones.
Player enemyOf(const UnitOnBoard& unit) { return unit.owner == Player::player1 ? Player::player2 : Player::player1; }

// Visibility is asked for the tile the unit stands on, not for the unit itself.
bool isUnseenByEnemy(const UnitOnBoard& unit, const VisibilityQuery& isVisibleTo) {
  return !isVisibleTo(unit.position, enemyOf(unit));
}

// Text made up of blanks alone comes back as an empty string. The result is a copy, so it does not
// depend on the viewed text staying alive.
std::string trimmed(std::string_view text) {
  const auto isBlank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
  while (!text.empty() && isBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && isBlank(text.back())) text.remove_suffix(1);
  return std::string(text);
}

// A repeated trigger replaces its earlier instance: the same id is taken off before the buff goes on.
void applyReplacing(UnitOnBoard& unit, BuffDebuffInstance buff) {
  // Repeats until removeBuff finds nothing more, so several buffs under one id are all cleared
  // before the new one goes on.
  while (unit.removeBuff(buff.id)) {
  }
  unit.addBuff(std::move(buff));
}

// The common form of every buff these triggers make: a dispellable physical buff of one stack that
// the enemy may see.
BuffDebuffInstance battleBuff(std::string id, std::string name) {
  // Duration, description, icon and source are left for the caller to fill in.
  BuffDebuffInstance buff;
  buff.id = std::move(id);
  buff.type = BuffDebuffType::buff;
  buff.category = BuffDebuffCategory::physical;
  buff.name = std::move(name);
  buff.stacks = 1;
  buff.canBeDispelled = true;
  buff.visibleToEnemy = true;
  return buff;
}

// Reads through unit.card without a check, so the unit must have a card.
void setSource(BuffDebuffInstance& buff, const UnitOnBoard& unit) {
  buff.sourceCardId = unit.card->id;
  buff.sourceName = unit.card->name;
}

// The words and numbers that tell the stealth and invisibility buildups apart.
struct Buildup {
  int defaultThreshold;
  const char* counterKey;
  // Also serves as the name of the buff that marks the gained state.
  const char* status;
  // The unit's instance id is appended. The spotted branch removes the charge by this same id, so
  // both places must build it alike.
  const char* chargeIdPrefix;
  const char* chargeName;
  const char* chargeDescription;  // followed by " (<n>/<threshold>)"
  const char* chargeVerb;         // "<name> <verb> (<n>/<threshold>)"
  const char* gainedIdPrefix;
  const char* gainedMessage;  // after "<name> "
  const char* gainedTrace;    // after "  <name> gained "
  const char* resetIdPrefix;
  const char* resetName;
  const char* traceWord;
  // Picks how long the gained buff lasts: a number of battle phases for invisibility, permanent
  // for stealth.
  bool isInvisibility;
};

// Designated initializers must follow the order in which the struct declares its fields, so a
// field moved there has to move in both tables. With the default threshold of 2, the first unseen
// phase end shows 1/2 and the second grants the status.
constexpr Buildup kStealthBuildup{
    .defaultThreshold = kDefaultStealthThreshold,
    .counterKey = kStealthBuildupCounter,
    .status = kStealthedStatus,
    .chargeIdPrefix = "shadow_charge_",
    .chargeName = "Shadow Charge",
    .chargeDescription = "Building stealth",
    .chargeVerb = "gathers shadows",
    .gainedIdPrefix = "stealth_buildup_",
    .gainedMessage = "fades into the shadows \u2014 gained Stealth!",
    .gainedTrace = "Stealth!",
    .resetIdPrefix = "shadow_charge_reset_",
    .resetName = "Shadow Charge Reset",
    .traceWord = "shadow charge",
    .isInvisibility = false,
};

// With the default threshold of 3, unseen phase ends show 1/3, then 2/3, and the third grants the
// status.
constexpr Buildup kInvisibilityBuildup{
    .defaultThreshold = kDefaultInvisibilityThreshold,
    .counterKey = kInvisibilityBuildupCounter,
    .status = kInvisibleStatus,
    .chargeIdPrefix = "spectral_charge_",
    .chargeName = "Spectral Charge",
    .chargeDescription = "Building invisibility",
    .chargeVerb = "grows more ethereal",
    .gainedIdPrefix = "invisibility_buildup_",
    .gainedMessage = "vanishes from sight \u2014 gained Invisibility!",
    .gainedTrace = "Invisibility!",
    .resetIdPrefix = "spectral_charge_reset_",
    .resetName = "Spectral Charge Reset",
    .traceWord = "spectral charge",
    .isInvisibility = true,
};

// How many battle phases a gained invisibility lasts: the value map's "duration", truncated.
// Anything but a number there keeps the default, so a badly written card still plays.
int invisibilityBattlePhases(const CardEffect& effect) {
  // No map, a map that is not an object, or a missing key all end in the default of 2 phases.
  if (!effect.valueMap || !effect.valueMap->is_object()) return kDefaultInvisibilityBattlePhases;
  const auto found = effect.valueMap->find("duration");
  if (found == effect.valueMap->end()) return kDefaultInvisibilityBattlePhases;
  const std::optional<std::int64_t> phases = jsonAsInt(*found);
  return phases ? saturateToInt(*phases) : kDefaultInvisibilityBattlePhases;
}

}  // namespace

// Without an onLog callback nothing is written, though callers have already built the text by
// then.
void BattleTurnTriggerSystem::_log(const std::string& text) const {
  if (onLog) onLog(kBattleTurnTriggerSystemLogTag + text);
}

bool BattleTurnTriggerSystem::_checkCondition(const CardEffect& effect, const UnitOnBoard& unit,
                                              const VisibilityQuery& isVisibleTo) {
  // An effect without a condition always runs. A condition type not known here also counts as met,
  // so a new type has no effect on play until it gets its own branch.
  if (!effect.effectCondition) return true;
  const std::string& type = effect.effectCondition->type;
  if (type == "not_visible_to_enemies") {
    const bool visible = isVisibleTo(unit.position, enemyOf(unit));
    _log("  Checking not_visible_to_enemies: position=" + unit.position.toString() +
         ", visible=" + (visible ? "true" : "false"));
    return !visible;
  }
  _log("  Unknown condition type: " + type + ", treating as met");
  return true;
}

BattleTurnTriggerResult BattleTurnTriggerSystem::processBattleTurnStart(UnitOnBoard& unit, int turn, int battlePhase,
                                                                        const VisibilityQuery& isVisibleTo) {
  // A dead unit triggers nothing, so a heal here cannot bring it back.
  if (unit.hp < 1) return {};
  BattleTurnTriggerResult result;
  const std::string& cardName = unit.card->name;
  for (const CardEffect& effect : unit.card->effects) {
    if (effect.trigger != EffectTrigger::onBattlePhaseStart) continue;
    _log("Processing " + effect.effect + " from " + cardName);
    if (!_checkCondition(effect, unit, isVisibleTo)) {
      _log("  Condition not met, skipping");
      continue;
    }
    if (effect.effect == EffectKeyword::buffStats) {
      if (std::optional<MadeBuff> made = _processBuffStats(effect, unit, turn, battlePhase)) {
        result.buffsApplied.push_back(std::move(made->buff));
        result.messages.push_back(std::move(made->message));
      }
    } else if (effect.effect == EffectKeyword::healSelf) {
      // The heal acts on the unit straight away, and adds a message only when HP really rose.
      if (std::optional<std::string> message = _processHealSelf(effect, unit)) result.messages.push_back(*message);
    } else {
      _log("  Unknown on_battle_phase_start effect: " + effect.effect);
    }
  }
  // Buffs go on after the loop, so conditions and heals of this call are worked out without the
  // stats it grants. They are copied because the caller also receives them in the result.
  for (const BuffDebuffInstance& buff : result.buffsApplied) applyReplacing(unit, buff);
  return result;
}

std::optional<std::string> BattleTurnTriggerSystem::_processHealSelf(const CardEffect& effect, UnitOnBoard& unit) {
  const int amount = saturateToInt(effect.effectiveIntValue().value_or(kDefaultHealSelf));
  const std::string& cardName = unit.card->name;
  // The reported amount is the measured rise, not the card's number: at 9 of 10 HP a heal of 2
  // reports 1. An overhealed unit at 12 of 10 ends at 10, which is no rise, so no message is made.
  const int before = unit.hp;
  // The ordinary heal without overheal: an overhealed unit comes down to its maximum.
  unit.heal(amount);
  if (unit.hp <= before) {
    _log("  " + cardName + " already at full HP, no healing");
    return std::nullopt;
  }
  const int rise = unit.hp - before;
  _log("  " + cardName + " healed " + std::to_string(rise) + " HP (" + std::to_string(unit.hp) + "/" +
       std::to_string(unit.maxHp()) + ")");
  return cardName + " healed " + std::to_string(rise) + " HP";
}

std::optional<BattleTurnTriggerSystem::MadeBuff> BattleTurnTriggerSystem::_processBuffStats(const CardEffect& effect,
                                                                                            const UnitOnBoard& unit,
                                                                                            int turn, int battlePhase) {
  // Missing or empty stat changes give neither a buff nor a message.
  if (!effect.statMods) {
    _log("  buff_stats has no stat_mods, skipping");
    return std::nullopt;
  }
  const auto& changes = effect.statMods->statChanges;
  if (changes.empty()) {
    _log("  buff_stats stat_changes is empty, skipping");
    return std::nullopt;
  }

  // A card without a duration gets "until_end_of_turn", which matches no branch below and so ends
  // in endOfTurn, as does any unknown word. The buff's name is the description up to its first
  // colon, or all of it when there is none: "Ambush: gains power" gives "Ambush".
  const std::string duration = effect.duration.value_or("until_end_of_turn");
  BuffDebuffInstance buff =
      battleBuff("battle_turn_" + effect.effect + "_" + unit.instanceId,
                 trimmed(std::string_view(effect.description)
                             .substr(0, std::min(effect.description.find(':'), effect.description.size()))));
  if (duration == "permanent") {
    buff.durationMode = DurationMode::permanent;
  } else if (duration == "turn_based") {
    buff.durationMode = DurationMode::turnBased;
    buff.remainingDuration = 1;
    buff.maxDuration = 1;
  } else if (duration == "battle_based") {
    buff.durationMode = DurationMode::battleBased;
    buff.remainingDuration = 1;
    buff.maxDuration = 1;
  } else {
    buff.durationMode = DurationMode::endOfTurn;
  }

  std::vector<std::string> parts;
  for (const auto& [key, rawValue] : changes) {
    const int value = saturateToInt(rawValue);
    // Case-sensitive on purpose: "atk" and "def" are the plain stats, "fireAtk" a manifest's.
    if (key.size() > 3 && key.ends_with("Atk")) {
      // "fireAtk" has 7 characters, so the first 4 are kept and the key is "fire". A bare "Atk"
      // fails the length test and is stored as a plain stat.
      buff.manifestAtkModifiers[key.substr(0, key.size() - 3)] = value;
    } else if (key.size() > 3 && key.ends_with("Def")) {
      buff.manifestDefModifiers[key.substr(0, key.size() - 3)] = value;
    } else {
      buff.statModifiers[key] = value;
    }
    // Negative numbers bring their own minus sign, so only positive ones need a prefix: 2 for
    // "atk" reads "+2 atk", and -1 for "def" reads "-1 def".
    parts.push_back((value > 0 ? "+" : "") + std::to_string(value) + " " + key);
  }
  const std::string statText = join(parts, ", ");

  // The card's own description supplied just the name; the text shown for the buff is the list of
  // stat changes.
  buff.description = statText;
  setSource(buff, unit);
  buff.iconId = "buff_ambush";
  buff.applyVfxId = "buff_stealth";
  buff.appliedTurn = turn;
  buff.appliedBattlePhase = battlePhase;

  const std::string& cardName = unit.card->name;
  _log("  Applied buff: " + statText + " to " + cardName + " (duration: " + duration + ")");
  // Must be built before the buff is moved out below, since it reads the buff's name.
  std::string message = cardName + " gains " + buff.name + ": " + statText;
  return MadeBuff{std::move(buff), std::move(message)};
}

BattleTurnTriggerResult BattleTurnTriggerSystem::processBattlePhaseEnd(const std::vector<UnitRef>& units,
                                                                       const VisibilityQuery& isVisibleTo) {
  BattleTurnTriggerResult result;
  // The kept buffs per unit, in the order the units first kept one.
  std::vector<std::pair<UnitRef, std::vector<BuffDebuffInstance>>> kept;
  for (const UnitRef& unit : units) {
    // Null entries and dead units are skipped, so their buildup counters stay as they were.
    if (!unit || unit->hp <= 0) continue;
    const std::string& cardName = unit->card->name;
    for (const CardEffect& effect : unit->card->effects) {
      if (effect.trigger != EffectTrigger::onBattlePhaseEnd) continue;
      _log("Processing end-of-phase " + effect.effect + " from " + cardName);
      // A failed condition skips the handler altogether, so a buildup that carries one neither
      // advances nor resets in that phase.
      if (!_checkCondition(effect, *unit, isVisibleTo)) {
        _log("  Condition not met, skipping");
        continue;
      }
      std::optional<MadeBuff> made;
      if (effect.effect == EffectKeyword::stealthBuildup) {
        // Visibility is asked again here, because the handler needs to know whether the unit was
        // seen even when the effect has no condition.
        made = _processStealthBuildup(effect, *unit, isUnseenByEnemy(*unit, isVisibleTo));
      } else if (effect.effect == EffectKeyword::invisibilityBuildup) {
        made = _processInvisibilityBuildup(effect, *unit, isUnseenByEnemy(*unit, isVisibleTo));
      } else {
        _log("  Unknown on_battle_phase_end effect: " + effect.effect);
        continue;
      }
      // Nothing was made: the unit already has the status, or it was seen with no progress to
      // lose.
      if (!made) continue;
      // The result takes a copy first, because the buff itself is moved into the unit's list
      // further down.
      result.buffsApplied.push_back(made->buff);
      result.messages.push_back(std::move(made->message));
      // Entries are matched by unit reference, so several effects of one unit share one entry and
      // keep their card order.
      auto entry = std::find_if(kept.begin(), kept.end(), [&](const auto& e) { return e.first == unit; });
      if (entry == kept.end()) entry = kept.insert(kept.end(), {unit, {}});
      entry->second.push_back(std::move(made->buff));
    }
  }
  // New buffs wait until every unit has been processed. Counters and statuses were already changed
  // by the handlers.
  for (auto& [unit, buffs] : kept)
    for (BuffDebuffInstance& buff : buffs) applyReplacing(*unit, std::move(buff));
  return result;
}

std::optional<BattleTurnTriggerSystem::MadeBuff> BattleTurnTriggerSystem::_processStealthBuildup(
    const CardEffect& effect, UnitOnBoard& unit, bool isUnseen) {
  return _processBuildup(false, effect, unit, isUnseen);
}

std::optional<BattleTurnTriggerSystem::MadeBuff> BattleTurnTriggerSystem::_processInvisibilityBuildup(
    const CardEffect& effect, UnitOnBoard& unit, bool isUnseen) {
  return _processBuildup(true, effect, unit, isUnseen);
}

// One phase end moves a buildup along one of three paths: unseen below the threshold adds a
// charge, unseen at the threshold grants the status, and seen with progress starts over. The
// returned buff is not yet on the unit; the caller applies it.
std::optional<BattleTurnTriggerSystem::MadeBuff> BattleTurnTriggerSystem::_processBuildup(bool invisibility,
                                                                                          const CardEffect& effect,
                                                                                          UnitOnBoard& unit,
                                                                                          bool isUnseen) {
  const Buildup& buildup = invisibility ? kInvisibilityBuildup : kStealthBuildup;
  const std::string& cardName = unit.card->name;
  const std::string& id = unit.instanceId;
  // Leaves before the counter is touched, so a unit that already has the status gathers no
  // progress towards gaining it again.
  if (unit.hasStatus(buildup.status)) {
    _log("  " + cardName + " already " + buildup.status + ", skipping buildup");
    return std::nullopt;
  }
  // The default applies only when the card gives no value. A threshold of 1 or less grants the
  // status at the first unseen phase end.
  const int threshold = saturateToInt(effect.effectiveIntValue().value_or(buildup.defaultThreshold));
  const auto counter = unit.buildupCounters.find(buildup.counterKey);
  const int count = counter == unit.buildupCounters.end() ? 0 : counter->second;

  if (isUnseen) {
    const int n = count + 1;
    unit.buildupCounters[buildup.counterKey] = n;
    const std::string progress = std::to_string(n) + "/" + std::to_string(threshold);
    _log("  " + cardName + " unseen \u2014 " + buildup.traceWord + " " + progress);
    // With a threshold of 2 and a stored count of 1, n is 2 and the status is granted. The counter
    // returns to 0, so once the status is gone the buildup starts from the beginning.
    if (n >= threshold) {
      unit.addStatusEffect(buildup.status);
      unit.buildupCounters[buildup.counterKey] = 0;
      _log("  " + cardName + " gained " + buildup.gainedTrace);
      BuffDebuffInstance gained = battleBuff(buildup.gainedIdPrefix + id, buildup.status);
      setSource(gained, unit);
      gained.iconId = "stealth";
      if (buildup.isInvisibility) {
        const int phases = invisibilityBattlePhases(effect);
        gained.description = "Invisible for " + std::to_string(phases) + " battle phases";
        gained.durationMode = DurationMode::battleBased;
        gained.remainingDuration = phases;
        gained.maxDuration = phases;
      } else {
        gained.description = "Hidden from enemies";
        gained.durationMode = DurationMode::permanent;
      }
      return MadeBuff{std::move(gained), cardName + " " + buildup.gainedMessage};
    }
    // The id is the same at each step, so the charge showing 2/3 replaces the one showing 1/3
    // instead of standing beside it.
    BuffDebuffInstance charge = battleBuff(buildup.chargeIdPrefix + id, buildup.chargeName);
    charge.description = std::string(buildup.chargeDescription) + " (" + progress + ")";
    setSource(charge, unit);
    charge.iconId = "stealth_charge";
    charge.durationMode = DurationMode::permanent;
    return MadeBuff{std::move(charge), cardName + " " + buildup.chargeVerb + " (" + progress + ")"};
  }

  // Being seen with no progress is the ordinary case and passes without buff or message.
  if (count < 1) return std::nullopt;
  unit.buildupCounters[buildup.counterKey] = 0;
  _log("  " + cardName + " was spotted \u2014 " + buildup.traceWord + " reset");
  // The charge was made permanent, so it is taken off explicitly here, at once rather than with
  // the deferred buffs.
  while (unit.removeBuff(buildup.chargeIdPrefix + id)) {
  }
  // A short-lived notice that carries no stat changes and ends with the turn.
  BuffDebuffInstance reset = battleBuff(buildup.resetIdPrefix + id, buildup.resetName);
  reset.durationMode = DurationMode::endOfTurn;
  return MadeBuff{std::move(reset), cardName + " was spotted \u2014 " + buildup.traceWord + " reset"};
}

}  // namespace zv
