#include "game/core/rules/passive_ability_system.h"

namespace zv {

bool PassiveAbilitySystem::hasPassive(const UnitOnBoard& unit, std::string_view keyword) {
  for (const CardEffect& effect : unit.card->effects)
    if (effect.trigger == "passive" && effect.effect == keyword) return true;
  return unit.hasAnyAbility(keyword);
}

int PassiveAbilitySystem::getAttackCount(const UnitOnBoard& unit) { return hasDoubleStrike(unit) ? 2 : 1; }

int PassiveAbilitySystem::applyLifesteal(UnitOnBoard& unit, int damageDealt) {
  if (!hasLifesteal(unit) || damageDealt < 1) return 0;
  const int before = unit.hp;
  unit.heal(damageDealt);
  return unit.hp - before;
}

}  // namespace zv
