#pragma once

#include <array>
#include <string_view>
#include <utility>

#include "game/core/models/unit_on_board.h"

namespace zv {

// The plain stats a buff's modifiers, an item or a shield name by key, each with the field of a
// bonus record it adds to. Equipment reads the first five.
inline constexpr std::array<std::pair<std::string_view, int UnitBonus::*>, 7> kUnitBonusStatFields = {{
    {"atk", &UnitBonus::atk},
    {"def", &UnitBonus::def},
    {"speed", &UnitBonus::speed},
    {"move", &UnitBonus::move},
    {"visionRange", &UnitBonus::vision},
    {"stealthVisionRange", &UnitBonus::stealthVision},
    {"invisibilityVisionRange", &UnitBonus::invisibilityVision},
}};

// The field of the first `count` stats that `key` names; null for a key none of them is.
inline int UnitBonus::*unitBonusStatField(std::string_view key, std::size_t count = kUnitBonusStatFields.size()) {
  for (std::size_t i = 0; i < count && i < kUnitBonusStatFields.size(); ++i)
    if (key == kUnitBonusStatFields[i].first) return kUnitBonusStatFields[i].second;
  return nullptr;
}

}  // namespace zv
