#pragma once

#include <QRect>
#include <QWidget>

#include <optional>
#include <string>
#include <vector>

#include <tsl/ordered_map.h>

#include "game/core/models/position.h"
#include "game/core/models/unit_on_board.h"
#include "game/core/models/visual_position.h"
#include "screens/match/widgets/board_cell.h"

namespace zv {

class MatchGameplayState;
class FrameTicker;

// The units being moved now, by instance id, and where along their paths they are.
using AnimatingPositions = tsl::ordered_map<std::string, VisualPosition>;

// What one build of the grid is given by the board.
struct BoardGridInputs {
  int columns = 0;
  int rows = 0;
  double cellWidth = 0;
  double cellHeight = 0;
  // Changes with the board's area, so a new area starts every cell afresh.
  std::string layoutKey{};
  MatchGameplayState* gameplayState = nullptr;
  AnimatingPositions animatingPositions{};
  BoardCellCallbacks callbacks{};
  UnitRef currentBattleUnit{};
  bool hasPendingPlacement = false;
  bool hideSetupBanner = false;
};

// The board's cells, one per board cell, row by row, 1 px apart: the grid layer at the bottom of
// the board, painted apart from the layers above (the board's background shows through the gaps). While units move it
// keeps its cells as they were, so a movement frame repaints only the moving pieces; no cell shows a unit that is being
// moved.
class BoardGrid final : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kGap = 1;

  BoardGrid(FrameTicker& frames, QWidget* parent = nullptr);
  ~BoardGrid() override;

  // One build; answers whether the cells were built again (false: the previous cells were kept).
  bool build(const BoardGridInputs& inputs);

  // "grid_<layout key>_<columns>x<rows>": the cells live as long as it stays the same.
  const std::string& key() const { return _key; }
  BoardCell* cellAt(const Position& cell) const;
  const std::vector<BoardCell*>& cells() const { return _cells; }
  // A cell's box inside the grid; neighbours are exactly one pixel apart.
  static QRect cellRect(int row, int col, double cellWidth, double cellHeight);
  // The grid's own size for that board.
  static QSize gridSize(int columns, int rows, double cellWidth, double cellHeight);
  // The lines between the cells as they stand, in the grid's coordinates: the strips of the grid
  // that no cell covers.
  std::vector<QRect> gaps() const;

 private:
  void makeCells(int columns, int rows);

  FrameTicker& _frames;
  BoardArtCache _art;
  std::string _key;
  int _columns = 0;
  std::vector<BoardCell*> _cells;
  // What the kept cells were built for.
  bool _hasCachedGrid = false;
  std::vector<std::string> _cachedAnimatingIds;
  double _cachedCellWidth = 0;
  double _cachedCellHeight = 0;
};

}  // namespace zv
