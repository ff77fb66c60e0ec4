#include "game/core/systems/aura_system.h"

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string_view>
#include <utility>

#include "core/math/saturating.h"
#include "game/core/systems/effect_values.h"
#include "game/game_state.h"

namespace zv {
namespace {

using effect_values::intOr;

bool isAuraEffect(const CardEffect& effect) {
  return effect.trigger == "passive" && (effect.effect.starts_with("aura_") || effect.effect == "enemy_def_reduction" ||
                                         effect.effect == "enemy_atk_reduction");
}

// An integer unchanged, a text that spells one parsed; anything else (2.5 included) is 1.
int radiusOf(const Json& radius) {
  if (radius.is_number_integer()) return intOr(radius, 1);
  if (radius.is_string()) return effect_values::parseDecimalInt(radius.get_ref<const std::string&>()).value_or(1);
  return 1;
}

// The manifest modifiers of a value map: entries with a number whose key ends in the suffix, keyed
// by the manifest word before it ("fireAtk" gives "fire").
StatMap suffixedManifests(const Json& value, std::string_view suffix) {
  StatMap out;
  for (const auto& [key, amount] : value.items()) {
    if (!amount.is_number() || key.size() <= suffix.size() || !std::string_view(key).ends_with(suffix)) continue;
    out[key.substr(0, key.size() - suffix.size())] = intOr(amount, 0);
  }
  return out;
}

// The numeric entries of a nested map, keyed as written; empty unless it is a map.
StatMap numericEntries(const Json* map) {
  StatMap out;
  if (map == nullptr || !map->is_object()) return out;
  for (const auto& [key, amount] : map->items())
    if (amount.is_number()) out[key] = intOr(amount, 0);
  return out;
}

bool holdsId(const std::vector<BuffDebuffInstance>& list, const std::string& id) {
  for (const BuffDebuffInstance& instance : list)
    if (instance.id == id) return true;
  return false;
}

// The per-keyword part of an aura instance; unset when the keyword or its value gives no aura.
struct AuraShape {
  std::string idKeyword{};
  BuffDebuffType type = BuffDebuffType::buff;
  BuffDebuffCategory category = BuffDebuffCategory::physical;
  std::string name{};
  std::string description{};
  std::string iconId = "buff_power";
  StatMap statModifiers{};
  StatMap manifestAtkModifiers{};
  StatMap manifestDefModifiers{};
  int healBonus = 0;
  int damageReduction = 0;
};

std::optional<AuraShape> shapeOf(const std::string& keyword, const Json& value, int amount,
                                 const std::string& sourceName) {
  AuraShape shape{.idKeyword = keyword, .description = "From " + sourceName};
  const auto buff = [&](std::string name, StatMap stats) {
    shape.name = std::move(name);
    shape.statModifiers = std::move(stats);
    return shape;
  };
  const auto debuff = [&](std::string name, StatMap stats) {
    shape.type = BuffDebuffType::debuff;
    shape.category = BuffDebuffCategory::curse;
    shape.iconId = "debuff_weak";
    return buff(std::move(name), std::move(stats));
  };

  if (keyword == "aura_heal") {
    shape.idKeyword = "heal";
    shape.category = BuffDebuffCategory::spiritual;
    shape.name = "Healing Aura";
    shape.description = "+" + std::to_string(amount) + " HP per turn from " + sourceName;
    shape.iconId = "buff_regen";
    shape.healBonus = amount;
    return shape;
  }
  if (keyword == "aura_damage_reduction") {
    shape.idKeyword = "dr";
    shape.name = "Protection Aura";
    shape.description = "-" + std::to_string(amount) + " damage taken from " + sourceName;
    shape.iconId = "buff_shield";
    shape.damageReduction = amount;
    return shape;
  }
  if (keyword == "aura_def_boost" || keyword == "aura_def") return buff("Defensive Aura", {{"def", amount}});
  if (keyword == "aura_atk_boost" || keyword == "aura_atk") return buff("Offensive Aura", {{"atk", amount}});
  if (keyword == "aura_speed_boost" || keyword == "aura_speed") return buff("Haste Aura", {{"speed", amount}});
  if (keyword == "aura_buff_all" || keyword == "aura_buff_all_white" || keyword == "aura_buff_all_black") {
    // Entries of another kind than a number count as 0, like absent ones.
    const auto entry = [&value](const char* key) {
      const Json* found = effect_values::entryOf(value, key);
      return found != nullptr ? intOr(*found, 0) : 0;
    };
    const bool split = value.is_object();
    return buff("Commander Aura", {{"atk", split ? entry("atk") : amount}, {"def", split ? entry("def") : amount}});
  }
  if (keyword == "enemy_def_reduction") return debuff("Weakening Aura", {{"def", -amount}});
  if (keyword == "enemy_atk_reduction") return debuff("Suppression Aura", {{"atk", -amount}});

  if (!value.is_object()) return std::nullopt;
  if (keyword == "aura_manifest_atk") {
    shape.name = "War Banner";
    shape.manifestAtkModifiers = suffixedManifests(value, "Atk");
    return shape;
  }
  if (keyword == "aura_manifest_def") {
    shape.name = "Protective Aura";
    shape.manifestDefModifiers = suffixedManifests(value, "Def");
    return shape;
  }
  if (keyword == "aura_manifest_all") {
    shape.name = "Commander Aura";
    shape.manifestAtkModifiers = numericEntries(effect_values::entryOf(value, "manifest_atk"));
    shape.manifestDefModifiers = numericEntries(effect_values::entryOf(value, "manifest_def"));
    return shape;
  }
  return std::nullopt;
}

// The target words an aura names, read once a card; an unknown word reaches no unit.
enum class AuraReach {
  none,
  alliesInRadius,
  alliesWithinTwo,
  adjacentUnits,
  allAllies,
  allAlliesAndSelf,
  nonStructureAllies,
  whiteAllies,
  blackAllies,
  allEnemies,
  adjacentEnemies,
};

AuraReach reachOf(const std::string& targetWord) {
  if (targetWord == "adjacent_allies" || targetWord == "allies_in_range") return AuraReach::alliesInRadius;
  if (targetWord == "nearby_allies_range_2") return AuraReach::alliesWithinTwo;
  if (targetWord == "adjacent_units") return AuraReach::adjacentUnits;
  if (targetWord == "all_allies") return AuraReach::allAllies;
  if (targetWord == "all_allies_including_self") return AuraReach::allAlliesAndSelf;
  if (targetWord == "all_non_structure_allies") return AuraReach::nonStructureAllies;
  if (targetWord == "all_white_units") return AuraReach::whiteAllies;
  if (targetWord == "all_black_units") return AuraReach::blackAllies;
  if (targetWord == "all_enemies") return AuraReach::allEnemies;
  if (targetWord == "adjacent_enemies") return AuraReach::adjacentEnemies;
  return AuraReach::none;
}

// Whether an aura of that reach and radius, held by `source`, reaches `unit`.
bool reaches(AuraReach reach, int radius, const UnitOnBoard& source, const UnitOnBoard& unit) {
  const bool isSource = &unit == &source;
  const bool sameSide = unit.owner == source.owner;  // two neutral units are on one side
  switch (reach) {
    case AuraReach::none:
      return false;
    case AuraReach::alliesInRadius:
      return sameSide && !isSource && unit.position.chebyshevDistanceTo(source.position) <= radius;
    case AuraReach::alliesWithinTwo:
      return sameSide && !isSource && unit.position.chebyshevDistanceTo(source.position) <= 2;
    case AuraReach::adjacentUnits:
      return !isSource && unit.position.chebyshevDistanceTo(source.position) <= 1;
    case AuraReach::allAllies:
      return sameSide && !isSource;
    case AuraReach::allAlliesAndSelf:
      return sameSide;
    case AuraReach::nonStructureAllies:
      return sameSide && !isSource && unit.isNonStructure();
    case AuraReach::whiteAllies:
      return sameSide && unit.card->karma == "white";
    case AuraReach::blackAllies:
      return sameSide && unit.card->karma == "black";
    case AuraReach::allEnemies:
      return !sameSide;
    case AuraReach::adjacentEnemies:
      return !sameSide && unit.position.chebyshevDistanceTo(source.position) <= 1;
  }
  return false;
}

bool isAuraMade(const BuffDebuffInstance& instance) {
  return instance.sourceCardId && instance.sourceCardId->starts_with(kAuraSourcePrefix);
}

// The list ends in exactly the instances of the tail, and nothing before them is aura-made or has
// an id an aura instance could take (which would number the rebuilt ones differently).
bool endsInTail(const std::vector<BuffDebuffInstance>& list, const std::vector<BuffDebuffInstance>& tail) {
  if (list.size() < tail.size()) return false;
  const std::size_t kept = list.size() - tail.size();
  for (std::size_t i = 0; i < kept; ++i)
    if (isAuraMade(list[i]) || list[i].id.starts_with("aura_")) return false;
  for (std::size_t i = 0; i < tail.size(); ++i)
    if (!(list[kept + i] == tail[i])) return false;
  return true;
}

void restamp(std::vector<BuffDebuffInstance>& list, std::size_t count, int turn, int battlePhase) {
  for (std::size_t i = list.size() - count; i < list.size(); ++i) {
    list[i].appliedTurn = turn;
    list[i].appliedBattlePhase = battlePhase;
  }
}

// The same on a unit's shared list, which is written (and so taken from the unit's copies) only
// when an instance's marks differ.
void restamp(SharedVector<BuffDebuffInstance>& list, std::size_t count, int turn, int battlePhase) {
  const std::vector<BuffDebuffInstance>& current = list.get();
  const bool marked = std::all_of(current.end() - static_cast<std::ptrdiff_t>(count), current.end(),
                                  [turn, battlePhase](const BuffDebuffInstance& instance) {
                                    return instance.appliedTurn == turn && instance.appliedBattlePhase == battlePhase;
                                  });
  if (!marked) restamp(list.write(), count, turn, battlePhase);
}

std::atomic<bool>& auraCrossCheckFlag() {
  static std::atomic<bool> enabled{false};
  return enabled;
}

// What a recalculation may change on a unit, for the cross-check.
struct AuraOutcome {
  std::vector<BuffDebuffInstance> buffs;
  std::vector<BuffDebuffInstance> debuffs;
  UnitBonuses bonuses;
};

std::vector<AuraOutcome> outcomesOf(const std::vector<UnitRef>& units) {
  std::vector<AuraOutcome> out;
  out.reserve(units.size());
  for (const UnitRef& unit : units) out.push_back({unit->buffs, unit->debuffs, unit->bonuses});
  return out;
}

void restoreOutcomes(const std::vector<UnitRef>& units, std::vector<AuraOutcome> outcomes) {
  for (std::size_t i = 0; i < units.size(); ++i) {
    units[i]->buffs = std::move(outcomes[i].buffs);
    units[i]->debuffs = std::move(outcomes[i].debuffs);
    units[i]->bonuses = std::move(outcomes[i].bonuses);
  }
}

bool sameBonus(const UnitBonus& a, const UnitBonus& b) {
  return a.hp == b.hp && a.atk == b.atk && a.def == b.def && a.speed == b.speed && a.move == b.move &&
         a.vision == b.vision && a.stealthVision == b.stealthVision && a.invisibilityVision == b.invisibilityVision &&
         a.heal == b.heal && a.damageReduction == b.damageReduction && a.manifestAtk == b.manifestAtk &&
         a.manifestDef == b.manifestDef && a.effectiveness == b.effectiveness &&
         a.grantedAbilities == b.grantedAbilities && a.removedAbilities == b.removedAbilities;
}

// The first part of the unit that differs, empty when none does.
std::string outcomeDifference(const AuraOutcome& updated, const AuraOutcome& reference) {
  if (updated.buffs != reference.buffs) return "buffs";
  if (updated.debuffs != reference.debuffs) return "debuffs";
  for (std::size_t i = 0; i < kBonusSourceCount; ++i) {
    const auto source = static_cast<BonusSource>(i);
    if (!sameBonus(updated.bonuses[source], reference.bonuses[source]))
      return std::string(kBonusSourceTable.name(source)) + " bonus record";
  }
  return {};
}

// Clears the guard however the recalculation ends.
class RecalculationGuard {
 public:
  explicit RecalculationGuard(bool& flag) : _flag(flag) { _flag = true; }
  RecalculationGuard(const RecalculationGuard&) = delete;  // one guard per recalculation
  RecalculationGuard& operator=(const RecalculationGuard&) = delete;
  ~RecalculationGuard() { _flag = false; }

 private:
  bool& _flag;
};

}  // namespace

void AuraSystem::recalculateAuras(const std::vector<UnitRef>& units, int turn, int battlePhase) {
  if (_isRecalculating) return;
  const RecalculationGuard guard(_isRecalculating);
  if (onAuraApplied) {
    _recalculateAll(units, turn, battlePhase);
    return;
  }
  if (!auraCrossCheckFlag().load(std::memory_order_relaxed)) {
    _recalculateChanged(units, turn, battlePhase);
    return;
  }

  // The cross-check: the cheaper recalculation, then the full one on the units as they were.
  std::vector<AuraOutcome> before = outcomesOf(units);
  _recalculateChanged(units, turn, battlePhase);
  std::vector<AuraOutcome> updated = outcomesOf(units);
  restoreOutcomes(units, std::move(before));
  // The full rebuild keeps no records; those of the cheaper one stay, since the two must agree.
  for (const UnitRef& unit : units) unit->clearAuraBonuses();
  for (const UnitRef& source : units) _processAurasFromUnit(*source, units, turn, battlePhase);
  for (const UnitRef& unit : units) unit->recalculateBuffDebuffBonuses();
  const std::vector<AuraOutcome> reference = outcomesOf(units);
  for (std::size_t i = 0; i < units.size(); ++i) {
    const std::string difference = outcomeDifference(updated[i], reference[i]);
    if (!difference.empty())
      throw std::logic_error("Aura cross-check failed at turn " + std::to_string(turn) + ": the " + difference +
                             " of " + units[i]->instanceId + " differ from the full recalculation");
  }
}

void AuraSystem::_recalculateAll(const std::vector<UnitRef>& units, int turn, int battlePhase) {
  // A view may stop the recalculation half-way; the next cheaper one then starts from nothing.
  _records.clear();
  for (const UnitRef& unit : units) unit->clearAuraBonuses();
  for (const UnitRef& source : units) _processAurasFromUnit(*source, units, turn, battlePhase);
  for (const UnitRef& unit : units) unit->recalculateBuffDebuffBonuses();
}

const std::vector<AuraSystem::EffectPlan>& AuraSystem::_plansOf(const CardRef& card) {
  const auto found = _plans.find(card.get());
  if (found != _plans.end()) return found->second.second;
  std::vector<EffectPlan> plans;
  for (std::size_t i = 0; i < card->effects.size(); ++i) {
    const CardEffect& effect = card->effects[i];
    if (!isAuraEffect(effect)) continue;
    plans.push_back({.effectIndex = static_cast<int>(i),
                     .targetKind = static_cast<int>(reachOf(effect.target.value_or("adjacent_allies"))),
                     .radius = radiusOf(effect.radius)});
  }
  return _plans.emplace(card.get(), std::pair{card, std::move(plans)}).first->second.second;
}

void AuraSystem::_recalculateChanged(const std::vector<UnitRef>& units, int turn, int battlePhase) {
  // Which auras each unit takes, in the order the full rebuild would add them: by source, then by
  // the source card's effects.
  if (_taken.size() < units.size()) _taken.resize(units.size());
  for (std::size_t i = 0; i < units.size(); ++i) _taken[i].clear();
  for (const UnitRef& source : units) {
    for (const EffectPlan& plan : _plansOf(source->card)) {
      const auto reach = static_cast<AuraReach>(plan.targetKind);
      for (std::size_t i = 0; i < units.size(); ++i) {
        if (!reaches(reach, plan.radius, *source, *units[i])) continue;
        _taken[i].push_back(
            {.source = source.get(), .sourceCard = source->card.get(), .effectIndex = plan.effectIndex});
      }
    }
  }

  // The units mostly come in the order of the last time; the others are looked up in the last
  // records sorted by unit, sorted once the first one is missed.
  bool lastSorted = false;
  const auto lastRecordOf = [this, &lastSorted](std::size_t i, const UnitOnBoard* unit) -> TargetRecord* {
    if (i < _records.size() && _records[i].unit == unit) return &_records[i];
    const auto byUnit = [](const std::pair<const UnitOnBoard*, std::size_t>& entry, const UnitOnBoard* key) {
      return std::less<const UnitOnBoard*>{}(entry.first, key);
    };
    if (!lastSorted) {
      _lastByUnit.clear();
      for (std::size_t k = 0; k < _records.size(); ++k) _lastByUnit.emplace_back(_records[k].unit, k);
      std::sort(_lastByUnit.begin(), _lastByUnit.end(),
                [](const auto& a, const auto& b) { return std::less<const UnitOnBoard*>{}(a.first, b.first); });
      lastSorted = true;
    }
    const auto found = std::lower_bound(_lastByUnit.begin(), _lastByUnit.end(), unit, byUnit);
    return found != _lastByUnit.end() && found->first == unit ? &_records[found->second] : nullptr;
  };
  const auto update = [this, turn, battlePhase](UnitOnBoard& unit, TargetRecord& record,
                                                std::vector<Application>& taken) {
    const bool untouched = _untouchedSince(unit, record);
    const bool unchanged = record.instanceId == unit.instanceId && _takesTheSame(record, taken) &&
                           (untouched || _stillCarries(unit, record));
    if (!unchanged) {
      std::swap(record.applied, taken);
      _rebuild(unit, record, turn, battlePhase);
    } else {
      restamp(unit.buffs, record.buffTail.size(), turn, battlePhase);
      restamp(unit.debuffs, record.debuffTail.size(), turn, battlePhase);
      restamp(record.buffTail, record.buffTail.size(), turn, battlePhase);
      restamp(record.debuffTail, record.debuffTail.size(), turn, battlePhase);
      // Lists that no write reached since the last update still give the buff record they gave.
      if (!untouched || !_untouchedSince(unit, record)) unit.recalculateBuffDebuffBonuses();
    }
    _keepStamps(unit, record);
  };
  // The same units in the same order as last time: their records are updated where they lie.
  const bool sameUnits =
      _records.size() == units.size() &&
      std::equal(units.begin(), units.end(), _records.begin(),
                 [](const UnitRef& unit, const TargetRecord& record) { return unit.get() == record.unit; });
  if (sameUnits) {
    for (std::size_t i = 0; i < units.size(); ++i) update(*units[i], _records[i], _taken[i]);
    return;
  }
  std::vector<TargetRecord>& records = _spareRecords;
  records.clear();
  records.resize(units.size());
  for (std::size_t i = 0; i < units.size(); ++i) {
    UnitOnBoard& unit = *units[i];
    TargetRecord& record = records[i];
    if (TargetRecord* last = lastRecordOf(i, &unit)) record = std::move(*last);
    record.unit = &unit;
    update(unit, record, _taken[i]);
  }
  std::swap(_records, records);
}

bool AuraSystem::_takesTheSame(const TargetRecord& record, const std::vector<Application>& taken) {
  if (record.applied != taken) return false;
  // Another unit may have come to live where a source was.
  for (std::size_t k = 0; k < taken.size(); ++k)
    if (record.sourceInstanceIds[k] != taken[k].source->instanceId) return false;
  return true;
}

bool AuraSystem::_untouchedSince(const UnitOnBoard& unit, const TargetRecord& record) {
  // A stamp names one written value for the whole process, so equal stamps mean the very lists
  // and records the last update left (0 for a list or record the unit does not have).
  return record.stampsKept && unit.buffs.stamp() == record.buffsStamp && unit.debuffs.stamp() == record.debuffsStamp &&
         unit.bonuses.stamp(BonusSource::aura) == record.auraRecordStamp &&
         unit.bonuses.stamp(BonusSource::buff) == record.buffRecordStamp;
}

void AuraSystem::_keepStamps(const UnitOnBoard& unit, TargetRecord& record) {
  record.stampsKept = true;
  record.buffsStamp = unit.buffs.stamp();
  record.debuffsStamp = unit.debuffs.stamp();
  record.auraRecordStamp = unit.bonuses.stamp(BonusSource::aura);
  record.buffRecordStamp = unit.bonuses.stamp(BonusSource::buff);
}

bool AuraSystem::_stillCarries(const UnitOnBoard& unit, const TargetRecord& record) {
  // The aura record holds the heal and the reduction the rebuild left and nothing else.
  const UnitBonus& aura = unit.bonuses[BonusSource::aura];
  const bool onlyThose =
      aura.heal == record.heal && aura.damageReduction == record.damageReduction && aura.onlyHealAndReduction();
  return onlyThose && endsInTail(unit.buffs, record.buffTail) && endsInTail(unit.debuffs, record.debuffTail);
}

void AuraSystem::_rebuild(UnitOnBoard& target, TargetRecord& record, int turn, int battlePhase) {
  target.clearAuraBonuses();
  const std::size_t keptBuffs = target.buffs.size();
  const std::size_t keptDebuffs = target.debuffs.size();
  record.sourceInstanceIds.clear();
  for (const Application& application : record.applied) {
    record.sourceInstanceIds.push_back(application.source->instanceId);
    _applyAuraEffect(*application.source, target,
                     application.sourceCard->effects[static_cast<std::size_t>(application.effectIndex)], turn,
                     battlePhase);
  }
  target.recalculateBuffDebuffBonuses();
  record.buffTail.assign(target.buffs.begin() + static_cast<std::ptrdiff_t>(keptBuffs), target.buffs.end());
  record.debuffTail.assign(target.debuffs.begin() + static_cast<std::ptrdiff_t>(keptDebuffs), target.debuffs.end());
  // An instance of another origin with an aura-like id numbers the aura instances after it: such a
  // unit is rebuilt every time rather than kept.
  const auto auraLikeId = [](const BuffDebuffInstance& instance) { return instance.id.starts_with("aura_"); };
  if (std::any_of(target.buffs.begin(), target.buffs.begin() + static_cast<std::ptrdiff_t>(keptBuffs), auraLikeId) ||
      std::any_of(target.debuffs.begin(), target.debuffs.begin() + static_cast<std::ptrdiff_t>(keptDebuffs),
                  auraLikeId))
    record.instanceId.clear();
  else
    record.instanceId = target.instanceId;
  record.heal = target.bonuses[BonusSource::aura].heal;
  record.damageReduction = target.bonuses[BonusSource::aura].damageReduction;
}

void AuraSystem::recalculateAuras(const GameState& state) {
  recalculateAuras(state.unitList(), state.turnNumber, state.turnNumber);
}

void setAuraCrossCheck(bool enabled) { auraCrossCheckFlag().store(enabled); }

bool auraCrossCheckEnabled() { return auraCrossCheckFlag().load(); }

AuraHealResult AuraSystem::processAuraHeals(const std::vector<UnitRef>& units) const {
  AuraHealResult result;
  for (const UnitRef& unit : units) {
    if (unit->bonuses[BonusSource::aura].heal <= 0 || unit->hp >= unit->maxHp()) continue;
    const int before = unit->hp;
    unit->heal(unit->bonuses[BonusSource::aura].heal);
    const int rise = unit->hp - before;
    if (rise < 1) continue;
    result.healedByUnitId[unit->instanceId] = rise;
    result.messages.push_back(unit->card->name + " healed " + std::to_string(rise) + " HP from aura");
  }
  return result;
}

void AuraSystem::_processAurasFromUnit(const UnitOnBoard& source, const std::vector<UnitRef>& units, int turn,
                                       int battlePhase) {
  for (const CardEffect& effect : source.card->effects) {
    if (!isAuraEffect(effect)) continue;
    const std::string targetWord = effect.target.value_or("adjacent_allies");
    for (const UnitRef& target : _getAuraTargets(source, units, targetWord, radiusOf(effect.radius)))
      _applyAuraEffect(source, *target, effect, turn, battlePhase);
  }
}

void AuraSystem::_applyAuraEffect(const UnitOnBoard& source, UnitOnBoard& target, const CardEffect& effect, int turn,
                                  int battlePhase) {
  std::optional<AuraShape> shape =
      shapeOf(effect.effect, effect.value, _parseIntValue(effect.value), source.card->name);
  if (!shape) return;
  const bool isDebuff = shape->type == BuffDebuffType::debuff;
  std::vector<BuffDebuffInstance>& list = isDebuff ? target.debuffs : target.buffs;

  // Two aura effects of one source on one target (a card may list the same aura twice) both
  // count; the second instance gets a numbered id so that ids stay unique on the unit.
  const std::string baseId = "aura_" + shape->idKeyword + "_" + source.instanceId + "_" + target.instanceId;
  std::string id = baseId;
  for (int n = 2; holdsId(target.buffs, id) || holdsId(target.debuffs, id); ++n) id = baseId + "_" + std::to_string(n);

  target.bonuses[BonusSource::aura].heal = saturatingAdd(target.bonuses[BonusSource::aura].heal, shape->healBonus);
  target.bonuses[BonusSource::aura].damageReduction =
      saturatingAdd(target.bonuses[BonusSource::aura].damageReduction, shape->damageReduction);
  // Appended as it is, never merged through addBuff: two sources of the same aura both count.
  list.push_back(BuffDebuffInstance{
      .id = std::move(id),
      .type = shape->type,
      .category = shape->category,
      .name = std::move(shape->name),
      .description = std::move(shape->description),
      .sourceCardId = std::string(kAuraSourcePrefix) + source.card->id,
      .sourceName = source.card->name,
      .iconId = std::move(shape->iconId),
      .durationMode = DurationMode::permanent,
      .stacks = 1,
      .canBeDispelled = true,
      .statModifiers = std::move(shape->statModifiers),
      .manifestAtkModifiers = std::move(shape->manifestAtkModifiers),
      .manifestDefModifiers = std::move(shape->manifestDefModifiers),
      .visibleToEnemy = true,
      .appliedTurn = turn,
      .appliedBattlePhase = battlePhase,
  });
  // The recalculation rebuilds the buff record once a unit at its end; a view sees it as it is now.
  if (onAuraApplied) {
    target.recalculateBuffDebuffBonuses();
    onAuraApplied(source, target, list.back());
  }
}

std::vector<UnitRef> AuraSystem::_getAuraTargets(const UnitOnBoard& source, const std::vector<UnitRef>& units,
                                                 const std::string& targetWord, int radius) {
  const AuraReach reach = reachOf(targetWord);
  std::vector<UnitRef> out;
  for (const UnitRef& unit : units)
    if (reaches(reach, radius, source, *unit)) out.push_back(unit);
  return out;
}

int AuraSystem::_parseIntValue(const Json& value) {
  if (value.is_number()) return intOr(value, 0);
  if (const Json* amount = effect_values::entryOf(value, "amount")) return _parseIntValue(*amount);
  return 0;
}

}  // namespace zv
