#pragma once

#include <string>

#include "screens/world/world_zone.h"

// What the views over the world show that the world itself works out: money written in a zone's
// currency, and the cards the overlays look up (`WorldMapTestScreenState::cardDef`, defined with
// these in world_overlays.cpp).
namespace zv::world {

// The amount with exactly the zone's number of decimals (none below 0, at most 20), a half rounded
// away from zero: 5 with 2 decimals is "5.00", 7.6 with none is "8". Without the currency symbol.
std::string moneyAmount(const Zone& zone, double value);

}  // namespace zv::world
