#pragma once

#include <string_view>

#include "game/core/models/unit_on_board.h"

namespace zv {

// Whether a unit has a passive keyword: its card's own passive effect, or the ability from any of
// its sources that no buff or debuff takes away. Stateless.
class PassiveAbilitySystem {
 public:
  PassiveAbilitySystem() = delete;  // a group of rule functions, never an object

  // A card's own passive wins even when a debuff removed the ability; the removal only hides
  // statuses and granted abilities.
  static bool hasPassive(const UnitOnBoard& unit, std::string_view keyword);
  static bool hasHover(const UnitOnBoard& unit) { return hasPassive(unit, "hover"); }
  static bool hasFlying(const UnitOnBoard& unit) { return hasPassive(unit, "flying"); }
};

}  // namespace zv
