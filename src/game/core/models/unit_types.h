#pragma once

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <tsl/ordered_map.h>

#include "core/text/enum_table.h"
#include "models/json_maps.h"

namespace zv {

// Whole numbers keyed by stat name, by manifest word or, for effectiveness, also by "healing" and
// "weapon"; in insertion order. A missing key counts as 0 wherever these maps are summed. The
// entries sit in a vector rather than the default deque: a unit carries some thirty of these maps,
// most of them empty, and an empty deque still allocates, which made every copy of a unit (fog
// memory, clones) slow. As with any vector, an insertion may move the entries. Keys compare with
// any text, so a lookup with a precalculated hash (find(word, hash)) builds no string.
using StatMap = tsl::ordered_map<std::string, int, std::hash<std::string>, std::equal_to<>,
                                 std::allocator<std::pair<std::string, int>>, std::vector<std::pair<std::string, int>>>;

// {"atk": 2, "fire": -1}, in the map's order.
inline Json statMapToJson(const StatMap& map) {
  Json out = Json::object();
  for (const auto& [key, value] : map) out[key] = value;
  return out;
}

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
