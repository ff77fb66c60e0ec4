#pragma once

#include <string_view>

#include "game/core/models/unit_on_board.h"

namespace zv {

// Whether a unit has a passive keyword: its card's own passive effect, or the ability from any of
// its sources that no buff or debuff takes away. Also the number of blows an attack strikes and the
// lifesteal heal. Stateless.
class PassiveAbilitySystem {
 public:
  PassiveAbilitySystem() = delete;  // a group of rule functions, never an object

  // A card's own passive wins even when a debuff removed the ability; the removal only hides
  // statuses and granted abilities.
  static bool hasPassive(const UnitOnBoard& unit, std::string_view keyword);
  static bool hasHover(const UnitOnBoard& unit) { return hasPassive(unit, "hover"); }
  static bool hasFlying(const UnitOnBoard& unit) { return hasPassive(unit, "flying"); }
  // A unit under immunity takes no spell damage.
  static bool hasImmunity(const UnitOnBoard& unit) { return hasPassive(unit, "immunity"); }
  static bool hasDoubleStrike(const UnitOnBoard& unit) { return hasPassive(unit, "double_strike"); }
  static bool hasLifesteal(const UnitOnBoard& unit) { return hasPassive(unit, "lifesteal"); }
  static bool hasFirstStrike(const UnitOnBoard& unit) { return hasPassive(unit, "first_strike"); }

  // Whether the unit's card builds with `material`: a passive "builder" whose value lists it under
  // "materials". Builders decide where builder-placed cards may go and refund a spell's wood bridge.
  static bool buildsWith(const UnitOnBoard& unit, std::string_view material);

  // 2 with double strike, else 1.
  static int getAttackCount(const UnitOnBoard& unit);
  // Heals a lifestealing unit by the damage that got through the defender's shields, capped at its
  // maximum HP; answers the HP actually gained (0 without lifesteal or for a damage below 1).
  static int applyLifesteal(UnitOnBoard& unit, int damageDealt);
};

}  // namespace zv
