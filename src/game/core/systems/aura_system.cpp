#include "game/core/systems/aura_system.h"

#include <optional>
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
  for (const UnitRef& unit : units) unit->clearAuraBonuses();
  for (const UnitRef& source : units) _processAurasFromUnit(*source, units, turn, battlePhase);
  for (const UnitRef& unit : units) unit->recalculateBuffDebuffBonuses();
}

void AuraSystem::recalculateAuras(const GameState& state) {
  recalculateAuras(state.unitList(), state.turnNumber, state.turnNumber);
}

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
  target.recalculateBuffDebuffBonuses();
  if (onAuraApplied) onAuraApplied(source, target, list.back());
}

std::vector<UnitRef> AuraSystem::_getAuraTargets(const UnitOnBoard& source, const std::vector<UnitRef>& units,
                                                 const std::string& targetWord, int radius) {
  std::vector<UnitRef> out;
  for (const UnitRef& unit : units) {
    const bool isSource = unit.get() == &source;
    const bool sameSide = unit->owner == source.owner;  // two neutral units are on one side
    const int distance = unit->position.chebyshevDistanceTo(source.position);
    bool selected = false;
    if (targetWord == "adjacent_allies" || targetWord == "allies_in_range") {
      selected = sameSide && !isSource && distance <= radius;
    } else if (targetWord == "nearby_allies_range_2") {
      selected = sameSide && !isSource && distance <= 2;
    } else if (targetWord == "adjacent_units") {
      selected = !isSource && distance <= 1;
    } else if (targetWord == "all_allies") {
      selected = sameSide && !isSource;
    } else if (targetWord == "all_allies_including_self") {
      selected = sameSide;
    } else if (targetWord == "all_non_structure_allies") {
      selected = sameSide && !isSource && unit->isNonStructure();
    } else if (targetWord == "all_white_units") {
      selected = sameSide && unit->card->karma == "white";
    } else if (targetWord == "all_black_units") {
      selected = sameSide && unit->card->karma == "black";
    } else if (targetWord == "all_enemies") {
      selected = !sameSide;
    } else if (targetWord == "adjacent_enemies") {
      selected = !sameSide && distance <= 1;
    }
    if (selected) out.push_back(unit);
  }
  return out;
}

int AuraSystem::_parseIntValue(const Json& value) {
  if (value.is_number()) return intOr(value, 0);
  if (const Json* amount = effect_values::entryOf(value, "amount")) return _parseIntValue(*amount);
  return 0;
}

}  // namespace zv
