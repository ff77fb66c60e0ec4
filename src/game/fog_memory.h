#pragma once

#include <memory>
#include <string>

#include "core/text/enum_table.h"
#include "game/core/models/position.h"
#include "game/core/models/unit_on_board.h"

namespace zv {

// How a side perceives a unit: in sight, remembered from an earlier sighting, or never seen.
enum class UnitVisibilityState { visible, fogged, unknown };
inline constexpr auto kUnitVisibilityStateTable =
    makeEnumTable<UnitVisibilityState, 3>("UnitVisibilityState", {{{UnitVisibilityState::visible, "visible"},
                                                                   {UnitVisibilityState::fogged, "fogged"},
                                                                   {UnitVisibilityState::unknown, "unknown"}}});

// What a side knows of one enemy or neutral unit: the computer opponent plans with these.
struct AIUnitMemory {
  UnitSnapshot unit;        // the live unit while visible, else the side's fog copy
  bool isVisible = false;   // in sight now
  Position position;        // the anchor while visible, else where the side last saw it
  double confidence = 0.0;  // 1.0 while visible, fading with the turns since the last sighting

  // "AIUnitMemory(<name> @ Position(r, c), VISIBLE)" or "..., FOGGED, 50% conf)".
  std::string toString() const;
};

// How sure a side can be that a unit it last saw `turnsAgo` turns ago is still as remembered:
// 1.0 this turn (or earlier), falling to 0.1 after ten turns.
double foggedConfidenceForAge(int turnsAgo);

}  // namespace zv
