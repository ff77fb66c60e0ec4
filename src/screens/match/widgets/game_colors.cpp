/*
 * Turns a tile into the colour and the icon name that stand for it. A tile lookup asks the upgrade
 * first, and a wood bridge or a bush there decides the result; with no upgrade, or one that is
 * neither, it falls through to the lookup by base terrain. Colours and icons run the same tests
 * over separate tables, so a new terrain needs an entry in both.
 */
#include "screens/match/widgets/game_colors.h"

#include "game/core/models/tile_upgrade.h"

namespace zv {

QColor GameColors::getTileColor(const Tile& tile) {
  if (tile.upgrade) {
    // The same value as TileType::bridge below, as the bush is the same as TileType::bush, so a
    // built structure and its terrain twin look alike.
    if (tile.upgrade->isWoodBridge()) return QColor::fromRgba(0xFF8B4789);
    if (tile.upgrade->isBush()) return QColor::fromRgba(0xFF2D5016);
  }
  return getBaseTypeColor(tile.type);
}

std::string_view GameColors::getTileIcon(const Tile& tile) {
  if (tile.upgrade) {
    if (tile.upgrade->isWoodBridge()) return "architecture";
    if (tile.upgrade->isBush()) return "park";
  }
  return getBaseTypeIcon(tile.type);
}

QColor GameColors::getBaseTypeColor(std::optional<TileType> type) {
  if (!type) return QColor::fromRgba(0xFF9E9E9E);
  switch (*type) {
    case TileType::grass:
      return QColor::fromRgba(0xFF3D7A3D);
    case TileType::stoneFloor:
      return QColor::fromRgba(0xFF6A6A6A);
    case TileType::river:
      return QColor::fromRgba(0xFF4A90C2);
    case TileType::bridge:
      return QColor::fromRgba(0xFF8B4789);
    case TileType::water:
      return QColor::fromRgba(0xFF2E5984);
    case TileType::hazard:
      return QColor::fromRgba(0xFFAA4444);
    case TileType::blocked:
      return QColor::fromRgba(0xFF2A2A2A);
    case TileType::bush:
      return QColor::fromRgba(0xFF2D5016);
    case TileType::coast:
      return QColor::fromRgba(0xFFD4B896);
    case TileType::ocean:
      return QColor::fromRgba(0xFF1A5F7A);
    case TileType::riverOcean:
      return QColor::fromRgba(0xFF2E7D9A);
  }
  // The switch has no default label, which lets a compiler warn about an enumerator left out; this
  // return catches a value that matches no case.
  return QColor::fromRgba(0xFF9E9E9E);
}

std::string_view GameColors::getBaseTypeIcon(std::optional<TileType> type) {
  if (!type) return "help";
  switch (*type) {
    case TileType::grass:
      return "grass";
    case TileType::stoneFloor:
      return "square";
    case TileType::river:
      return "water";
    case TileType::bridge:
      return "architecture";
    case TileType::water:
      return "waves";
    case TileType::hazard:
      return "warning";
    case TileType::blocked:
      return "block";
    case TileType::bush:
      return "park";
    case TileType::coast:
      return "beach_access";
    case TileType::ocean:
      return "sailing";
    case TileType::riverOcean:
      // The river mouth has its own colour but no icon of its own.
      return "help";
  }
  return "help";
}

}  // namespace zv
