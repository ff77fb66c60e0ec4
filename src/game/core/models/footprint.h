#pragma once

#include <vector>

#include "game/core/models/position.h"

namespace zv {

// A unit `width` columns wide and `height` rows tall covers the rectangle centred on its anchor,
// rounded towards the top left for even sizes: it starts (size - 1) / 2 cells before the anchor.
// A side larger than the largest board's (kMaxFootprintSide) counts as that side, and cells past
// the ends of the int range are not covered, so a footprint never holds more cells than a board.

// The covered cells, row by row from the top, and within a row from the left.
std::vector<Position> computeFootprint(const Position& anchor, int width, int height);

// Whether `position` lies in that rectangle, without building it.
bool isInFootprint(const Position& position, const Position& anchor, int width, int height);

}  // namespace zv
