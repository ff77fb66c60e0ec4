#pragma once

#include <QColor>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <memory>

#include "game/core/models/position.h"
#include "game/core/models/tile.h"
#include "game/core/models/unit_on_board.h"

namespace zv {

class MatchGameplayState;
class GameState;
class InfoPanelScrollable;

// The unit the viewer knows on a cell: its own unit, or one it makes out on a cell in sight; on a
// cell out of sight only the building it remembers there (whatever stands there now), marked as
// remembered; else none.
struct TileUnitSighting {
  std::shared_ptr<const UnitOnBoard> unit{};
  bool remembered = false;
};
TileUnitSighting tileUnitSighting(const GameState& state, const Position& cell, Player viewer);

// "WOOD BRIDGE (RIVER)", "GRASS", or "UNKNOWN" without a tile.
QString tilePanelTitle(const Tile* tile);
// One line per trap the viewer may know of, in the tile's order: its own and those revealed to it,
// as "Trap: <card name> (<owner>)".
QStringList tilePanelTrapLines(const Tile& tile, Player viewer);

// A label and a bold value in one colour: "HP: 7".
class _MiniStat final : public QWidget {
  Q_OBJECT

 public:
  _MiniStat(const QString& label, const QString& value, QColor color, QWidget* parent);
};

// A strip naming the unit on the cell with its hit points, first ATK and first DEF; a tap selects
// it: a live unit for the unit panel, a remembered building as an enemy, so the panel shows what
// was remembered and not what stands there now.
class _TileUnitPreview final : public QWidget {
  Q_OBJECT

 public:
  // The unit is copied; the state outlives the strip.
  _TileUnitPreview(const UnitOnBoard& unit, bool remembered, MatchGameplayState& gameplayState, QWidget* parent);

  // The first value of the map in its order, 0 for an empty map.
  static int firstValue(const StatMap& values);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  void select();

  UnitRef _unit;
  bool _remembered;
  MatchGameplayState& _gameplayState;
  QColor _color;
  bool _pressed = false;
};

// A board cell chosen with a secondary tap: its terrain picture and title, its structure, effects
// and traps, and the unit the human side knows there. Fixed sizes; only its scroll column follows
// the panel's scale.
class TilePanel final : public QWidget {
  Q_OBJECT

 public:
  // The state outlives the panel; the match is read only while building.
  TilePanel(const Position& position, MatchGameplayState& gameplayState, QWidget* parent);

  InfoPanelScrollable* scrollable() const { return _scrollable; }

 private:
  InfoPanelScrollable* _scrollable;
};

}  // namespace zv
