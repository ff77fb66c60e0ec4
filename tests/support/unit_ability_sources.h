#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "game/core/models/unit_on_board.h"

namespace zv::test {

// Where a unit can hold an ability keyword: its statuses (unset) or one bonus record's granted
// abilities.
using AbilitySource = std::optional<BonusSource>;

inline constexpr std::array<AbilitySource, 6> kAbilitySources = {std::nullopt,        BonusSource::socket,
                                                                 BonusSource::item,   BonusSource::equipment,
                                                                 BonusSource::shield, BonusSource::buff};

inline std::vector<std::string>& abilitiesOf(UnitOnBoard& unit, AbilitySource source) {
  return source ? unit.bonuses[*source].grantedAbilities : unit.statuses.write();
}

}  // namespace zv::test
