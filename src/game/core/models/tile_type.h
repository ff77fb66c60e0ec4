#pragma once

#include "core/text/enum_table.h"

namespace zv {

// The terrain of a board cell. `blocked` cells take no unit. The terrain `bush` is a map's own
// cell kind, distinct from the bush upgrade that stands on ordinary ground.
enum class TileType { grass, stoneFloor, blocked, hazard, water, river, bridge, coast, ocean, riverOcean, bush };

inline constexpr auto kTileTypeTable = makeEnumTable<TileType, 11>("TileType", {{
                                                                                   {TileType::grass, "grass"},
                                                                                   {TileType::stoneFloor, "stoneFloor"},
                                                                                   {TileType::blocked, "blocked"},
                                                                                   {TileType::hazard, "hazard"},
                                                                                   {TileType::water, "water"},
                                                                                   {TileType::river, "river"},
                                                                                   {TileType::bridge, "bridge"},
                                                                                   {TileType::coast, "coast"},
                                                                                   {TileType::ocean, "ocean"},
                                                                                   {TileType::riverOcean, "riverOcean"},
                                                                                   {TileType::bush, "bush"},
                                                                               }});

// River, water, ocean, river mouth and coast. A `bridge` cell is dry ground.
constexpr bool isWaterTileType(TileType type) {
  return type == TileType::river || type == TileType::water || type == TileType::ocean ||
         type == TileType::riverOcean || type == TileType::coast;
}

}  // namespace zv
