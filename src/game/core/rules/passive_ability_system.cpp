/*
 * Answers which passive keywords a unit has, from its card's effects and its abilities, and
 * derives attack count and lifesteal healing from them.
 */
#include "game/core/rules/passive_ability_system.h"

namespace zv {

// The card must be set here; buildsWith tests for that itself.
bool PassiveAbilitySystem::hasPassive(const UnitOnBoard& unit, std::string_view keyword) {
  for (const CardEffect& effect : unit.card->effects)
    if (effect.trigger == EffectTrigger::passive && effect.effect == keyword) return true;
  return unit.hasAnyAbility(keyword);
}

bool PassiveAbilitySystem::buildsWith(const UnitOnBoard& unit, std::string_view material) {
  if (!unit.card) return false;
  for (const CardEffect& effect : unit.card->effects) {
    if (effect.trigger != EffectTrigger::passive || effect.effect != EffectKeyword::builder) continue;
    // The local value must outlive the iterator into it.
    const Json value = effect.effectiveValue();
    if (!value.is_object()) continue;
    const auto materials = value.find("materials");
    if (materials == value.end() || !materials->is_array()) continue;
    // The string test comes first because get_ref throws on another type.
    for (const Json& entry : *materials)
      if (entry.is_string() && entry.get_ref<const std::string&>() == material) return true;
  }
  return false;
}

int PassiveAbilitySystem::getAttackCount(const UnitOnBoard& unit) { return hasDoubleStrike(unit) ? 2 : 1; }

// Returns the hit points really gained, measured around the heal, which may be fewer than the
// damage dealt.
int PassiveAbilitySystem::applyLifesteal(UnitOnBoard& unit, int damageDealt) {
  if (!hasLifesteal(unit) || damageDealt < 1) return 0;
  const int before = unit.hp;
  unit.heal(damageDealt);
  return unit.hp - before;
}

}  // namespace zv
