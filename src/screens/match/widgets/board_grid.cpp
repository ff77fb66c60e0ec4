/*
 * Lays out the board's cells as child widgets and feeds each of them from the match state. A build
 * first decides whether the previous cells can stay, then recreates them if the key or the count
 * differs, sizes the grid, and hands every cell its box and its unit. The lookups and the gap
 * strips rely on the cells being stored row by row.
 */
#include "screens/match/widgets/board_grid.h"

#include <algorithm>
#include <cmath>

#include "game/game_state.h"
#include "game/match_view/match_gameplay_state.h"
#include "game/orchestration/game_manager.h"
#include "widgets/frame_ticker.h"

namespace zv {

namespace {

// The same ids, in any order.
bool boardGridSameIds(const std::vector<std::string>& cached, const AnimatingPositions& moving) {
  // Cached ids come from a map's keys and so hold no duplicates; equal sizes plus every id found
  // therefore means equal sets.
  if (cached.size() != moving.size()) return false;
  return std::all_of(cached.begin(), cached.end(), [&](const std::string& id) { return moving.contains(id); });
}

int boardGridEdge(double at) { return static_cast<int>(std::lround(at)); }

}  // namespace

BoardGrid::BoardGrid(FrameTicker& frames, QWidget* parent) : QWidget(parent), _frames(frames) {
  setObjectName(QStringLiteral("boardGrid"));
}

BoardGrid::~BoardGrid() = default;

// Rounds both edges rather than the width, so fractions never pile up along a row. With a width of
// 10.4, column 0 spans 0 to 10 and column 1 runs from 11.4 to 21.8, rounded to 11 and 22: widths
// 10 and 11, still one pixel apart.
QRect BoardGrid::cellRect(int row, int col, double cellWidth, double cellHeight) {
  const double left = col * (cellWidth + kGap);
  const double top = row * (cellHeight + kGap);
  const int x = boardGridEdge(left);
  const int y = boardGridEdge(top);
  return QRect(x, y, boardGridEdge(left + cellWidth) - x, boardGridEdge(top + cellHeight) - y);
}

QSize BoardGrid::gridSize(int columns, int rows, double cellWidth, double cellHeight) {
  if (columns <= 0 || rows <= 0) return {};
  const QRect last = cellRect(rows - 1, columns - 1, cellWidth, cellHeight);
  // QRect's right() and bottom() name the last pixel inside, hence the 1 added to get a size.
  return {last.right() + 1, last.bottom() + 1};
}

std::vector<QRect> BoardGrid::gaps() const {
  std::vector<QRect> gaps;
  if (_columns <= 0 || _cells.empty()) return gaps;
  const int rows = static_cast<int>(_cells.size()) / _columns;
  // A column's cells share their left and right edges, and a row's their top and bottom.
  for (int col = 0; col + 1 < _columns; ++col) {
    const int after = _cells[static_cast<std::size_t>(col)]->geometry().right() + 1;
    const int next = _cells[static_cast<std::size_t>(col + 1)]->geometry().left();
    if (next > after) gaps.emplace_back(after, 0, next - after, height());
  }
  for (int row = 0; row + 1 < rows; ++row) {
    const int after = _cells[static_cast<std::size_t>(row * _columns)]->geometry().bottom() + 1;
    const int next = _cells[static_cast<std::size_t>((row + 1) * _columns)]->geometry().top();
    if (next > after) gaps.emplace_back(0, after, width(), next - after);
  }
  return gaps;
}

BoardCell* BoardGrid::cellAt(const Position& cell) const {
  // A column past the end must be refused here, since with 5 columns (0, 5) would give index 5,
  // the cell at (1, 0). A row too far down is caught by the index check below.
  if (_columns <= 0 || cell.row < 0 || cell.col < 0 || cell.col >= _columns) return nullptr;
  const auto index = static_cast<std::size_t>(cell.row * _columns + cell.col);
  return index < _cells.size() ? _cells[index] : nullptr;
}

void BoardGrid::makeCells(int columns, int rows) {
  for (BoardCell* cell : _cells) delete cell;
  _cells.clear();
  _art.clear();
  _columns = columns;
  for (int i = 0; i < columns * rows; ++i) {
    // With 5 columns, i = 7 gives row 1, column 2. Zero columns never reach this division, as the
    // loop then has no steps.
    auto* cell = new BoardCell(Position{i / columns, i % columns}, _frames, _art, this);
    // Qt does not show a child by itself when it is added to a parent already visible.
    cell->show();
    _cells.push_back(cell);
  }
}

// Only the ids of the moving units are compared, not their positions, so the first build of a move
// goes through and empties their cells, while later frames return early. Once nothing moves, every
// call builds again.
bool BoardGrid::build(const BoardGridInputs& inputs) {
  // While units move, the cells stay as they were built when the move began.
  if (_hasCachedGrid && !inputs.animatingPositions.empty() && inputs.cellWidth == _cachedCellWidth &&
      inputs.cellHeight == _cachedCellHeight && boardGridSameIds(_cachedAnimatingIds, inputs.animatingPositions)) {
    return false;
  }
  const std::string key =
      "grid_" + inputs.layoutKey + "_" + std::to_string(inputs.columns) + "x" + std::to_string(inputs.rows);
  // The count alone would not do: 4x6 and 6x4 both hold 24 cells but place them differently.
  if (key != _key || _cells.size() != static_cast<std::size_t>(std::max(0, inputs.columns * inputs.rows))) {
    _key = key;
    makeCells(std::max(0, inputs.columns), std::max(0, inputs.rows));
  }
  resize(gridSize(inputs.columns, inputs.rows, inputs.cellWidth, inputs.cellHeight));

  _cachedAnimatingIds.clear();
  for (auto it = inputs.animatingPositions.begin(); it != inputs.animatingPositions.end(); ++it)
    _cachedAnimatingIds.push_back(it->first);
  _cachedCellWidth = inputs.cellWidth;
  _cachedCellHeight = inputs.cellHeight;
  _hasCachedGrid = true;
  if (inputs.gameplayState == nullptr) return true;

  const BoardQueries queries(*inputs.gameplayState, inputs.hasPendingPlacement, inputs.hideSetupBanner);
  const auto& byPosition = queries.state.unitsByPosition();
  for (BoardCell* cell : _cells) {
    const Position& at = cell->position();
    cell->setGeometry(cellRect(at.row, at.col, inputs.cellWidth, inputs.cellHeight));
    UnitRef unit;
    if (const auto found = byPosition.find(at); found != byPosition.end()) unit = found->second;
    if (unit && inputs.animatingPositions.contains(unit->instanceId)) unit = nullptr;
    cell->build(queries, unit, inputs.currentBattleUnit, inputs.callbacks);
  }
  return true;
}

}  // namespace zv
