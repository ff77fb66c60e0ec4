#pragma once

#include <string>

#include "core/text/enum_table.h"
#include "models/json_maps.h"

namespace zv {

// Whole numbers keyed by stat name, by manifest word or, for effectiveness, also by "healing" and
// "weapon"; in insertion order. A missing key counts as 0 wherever these maps are summed.
using StatMap = TextKeyedMap<int>;

// What a piece on the board is. Combat conditions compare the value name ("unit", "champion",
// "building") with card data.
enum class UnitCategory { unit, champion, building };
inline constexpr auto kUnitCategoryTable = makeEnumTable<UnitCategory, 3>(
    "UnitCategory",
    {{{UnitCategory::unit, "unit"}, {UnitCategory::champion, "champion"}, {UnitCategory::building, "building"}}});

// How a feral unit chooses whom to fight on its battle turn.
enum class FeralBehavior { hostile, passive, retaliateOnly, hostileAfterAttacked };
inline constexpr auto kFeralBehaviorTable =
    makeEnumTable<FeralBehavior, 4>("FeralBehavior", {{{FeralBehavior::hostile, "hostile"},
                                                       {FeralBehavior::passive, "passive"},
                                                       {FeralBehavior::retaliateOnly, "retaliateOnly"},
                                                       {FeralBehavior::hostileAfterAttacked, "hostileAfterAttacked"}}});

}  // namespace zv
