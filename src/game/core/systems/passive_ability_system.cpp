/*
 * Looks for a keyword among the card's passive effects first, then asks the unit's own ability
 * check.
 */
#include "game/core/systems/passive_ability_system.h"

namespace zv {

bool PassiveAbilitySystem::hasPassive(const UnitOnBoard& unit, std::string_view keyword) {
  for (const CardEffect& effect : unit.card->effects)
    if (effect.trigger == "passive" && effect.effect == keyword) return true;
  return unit.hasAnyAbility(keyword);
}

}  // namespace zv
