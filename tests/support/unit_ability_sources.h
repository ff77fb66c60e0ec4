#pragma once

#include <array>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "game/core/models/unit_on_board.h"

namespace zv::test {

// Where a unit can hold an ability keyword: its statuses (no bonus) or one bonus record's granted
// abilities.
struct AbilitySource {
  std::optional<BonusSource> bonus;
  friend void PrintTo(const AbilitySource& source, std::ostream* out) {
    *out << (source.bonus ? kBonusSourceTable.name(*source.bonus) : "statuses");
  }
};

inline constexpr std::array<AbilitySource, 6> kAbilitySources = {
    AbilitySource{std::nullopt},           AbilitySource{BonusSource::socket}, AbilitySource{BonusSource::item},
    AbilitySource{BonusSource::equipment}, AbilitySource{BonusSource::shield}, AbilitySource{BonusSource::buff}};

inline std::vector<std::string>& abilitiesOf(UnitOnBoard& unit, AbilitySource source) {
  return source.bonus ? unit.bonuses[*source.bonus].grantedAbilities : unit.statuses.write();
}

}  // namespace zv::test
