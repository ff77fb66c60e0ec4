#pragma once

#include <QColor>

#include <optional>
#include <string_view>

#include "game/core/models/tile.h"
#include "game/core/models/tile_type.h"

namespace zv {

// The board's terrain colours and icons, shared by the board cells and the tile panel: a tile's
// colour when its art is missing or shows through, and the icon that names its terrain. A
// structure on the tile (a wood bridge, a bush) takes the place of the ground beneath.
class GameColors {
 public:
  GameColors() = delete;  // two lookup tables, never an object

  static QColor getTileColor(const Tile& tile);
  // An icon-font name.
  static std::string_view getTileIcon(const Tile& tile);
  // No terrain (or one the tables do not know) is grey with the help icon.
  static QColor getBaseTypeColor(std::optional<TileType> type);
  static std::string_view getBaseTypeIcon(std::optional<TileType> type);
};

}  // namespace zv
