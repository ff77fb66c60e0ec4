/*
 * Lays out and draws the game board: a background, a grid of cells, units larger than one cell,
 * and a stack of overlay layers. build() stores its inputs and runs rebuild(), which computes the
 * geometry from the state and the widget size, then feeds the grid, the large pieces and the
 * layers in that order. A resize runs rebuild() again with the stored inputs, so the gameplay
 * state they point to must outlive the last build.
 */
#include "screens/debug/widgets/game_board_widget.h"

#include <QGraphicsOpacityEffect>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <unordered_set>

#include "game/core/models/footprint.h"
#include "game/game_state.h"
#include "game/orchestration/game_manager.h"
#include "screens/debug/debug_gameplay_state.h"
#include "widgets/selected_glow.h"
#include "widgets/unit_art_widget.h"

namespace zv {

namespace {

// Stealth can come from the card's own stats or from a status on the unit; a unit without card or
// stats is judged by status alone.
bool gameBoardIsStealthed(const UnitOnBoard& unit) {
  const bool cardStealth = unit.card && unit.card->stats && unit.card->stats->stealth;
  return cardStealth || unit.hasStatus("Stealthed") || unit.hasStatus("Invisible");
}

// A layer that draws nothing of its own and lets every pointer event through to the cells.
QWidget* gameBoardPassThrough(QWidget* widget) {
  widget->setAttribute(Qt::WA_TransparentForMouseEvents);
  return widget;
}

}  // namespace

// --- Geometry ---------------------------------------------------------------------------------

BoardGeometry BoardGeometry::compute(int columns, int rows, double availableWidth, double availableHeight) {
  BoardGeometry geometry;
  geometry.columns = columns;
  geometry.rows = rows;
  geometry.availableWidth = availableWidth;
  geometry.availableHeight = availableHeight;
  // One side over the standard size is enough. Cells then stop shrinking as the board grows and
  // never go below kMinCameraCell, so the content can outgrow the available area.
  geometry.cameraMode = std::max(columns, rows) > kStandardSide;
  if (geometry.cameraMode) {
    // 16 px of margins and 14 gaps: the cell a standard board would have in the same area.
    constexpr double standardFrame = 2 * kMargin + (kStandardSide - 1) * kGap;
    geometry.cellWidth = std::max(kMinCameraCell, (availableWidth - standardFrame) / kStandardSide);
    geometry.cellHeight = std::max(kMinCameraCell, (availableHeight - standardFrame) / kStandardSide);
  } else if (columns > 0 && rows > 0) {
    // The cells share what is left after both margins and the inner gaps; three columns have two
    // gaps. Zero columns or rows never get here, which avoids a division by zero.
    geometry.cellWidth = (availableWidth - 2 * kMargin - (columns - 1) * kGap) / columns;
    geometry.cellHeight = (availableHeight - 2 * kMargin - (rows - 1) * kGap) / rows;
  }
  return geometry;
}

// The column gives x and the row gives y, margin included: row 0, column 2 starts at x = 2 *
// (cellWidth + kGap) + kMargin and y = kMargin.
QPointF BoardGeometry::tileToScreen(int row, int col) const {
  return {col * (cellWidth + kGap) + kMargin, row * (cellHeight + kGap) + kMargin};
}

QSizeF BoardGeometry::contentSize() const {
  return {columns * cellWidth + 2 * kMargin + (columns - 1) * kGap,
          rows * cellHeight + 2 * kMargin + (rows - 1) * kGap};
}

// Holds only the available area, cut to whole pixels: 800.9 by 600.2 gives 800_600.
std::string BoardGeometry::layoutKey() const {
  return std::to_string(static_cast<long long>(availableWidth)) + "_" +
         std::to_string(static_cast<long long>(availableHeight));
}

BoardLayerPlacement boardLayerPlacement(BoardLayer layer) {
  switch (layer) {
    // These layers share the grid's origin, so positions in them leave the margin out. Positions
    // in a whole-board layer must include it, as those from tileToScreen() do.
    case BoardLayer::movingUnits:
    case BoardLayer::hitsplats:
      return BoardLayerPlacement::insideMargin;
    case BoardLayer::largeUnits:
    case BoardLayer::unitOverlays:
    case BoardLayer::effects:
    case BoardLayer::socketNotifications:
    case BoardLayer::drawBanner:
      return BoardLayerPlacement::wholeBoard;
  }
  return BoardLayerPlacement::wholeBoard;
}

// --- The board --------------------------------------------------------------------------------

GameBoardWidget::GameBoardWidget(FrameTicker& frames, QWidget* parent) : QWidget(parent), _frames(frames) {
  setObjectName(QStringLiteral("gameBoard"));
  // Promises Qt that paintEvent() covers every pixel, so Qt does not clear the background first.
  setAttribute(Qt::WA_OpaquePaintEvent);
  _grid = new BoardGrid(frames, this);
  _grid->move(BoardGeometry::kMargin, BoardGeometry::kMargin);
  auto* large = new QWidget(this);
  large->setObjectName(QStringLiteral("largeUnits"));
  setLayer(BoardLayer::largeUnits, large);
}

GameBoardWidget::~GameBoardWidget() = default;

void GameBoardWidget::build(GameBoardInputs inputs) {
  _inputs = std::move(inputs);
  rebuild();
}

void GameBoardWidget::rebuild() {
  const GameState* state =
      _inputs.gameplayState == nullptr ? nullptr : _inputs.gameplayState->gameManager.gameState.get();
  // Without a state, buildLargeUnits() marks nothing as drawn and so deletes the pieces of an
  // earlier build.
  if (state == nullptr) {
    _geometry = BoardGeometry{};
    _grid->hide();
    buildLargeUnits();
    return;
  }
  _geometry = BoardGeometry::compute(state->boardWidth, state->boardHeight, width(), height());
  const bool shown = _geometry.hasCells();
  _grid->setVisible(shown);
  for (const QPointer<QWidget>& layer : _layers) {
    if (layer) layer->setVisible(shown);
  }
  if (!shown) {
    buildLargeUnits();
    update();
    return;
  }

  BoardGridInputs grid;
  grid.columns = _geometry.columns;
  grid.rows = _geometry.rows;
  grid.cellWidth = _geometry.cellWidth;
  grid.cellHeight = _geometry.cellHeight;
  grid.layoutKey = _geometry.layoutKey();
  grid.gameplayState = _inputs.gameplayState;
  grid.animatingPositions = _inputs.animatingPositions;
  grid.callbacks = BoardCellCallbacks{.onTap = _inputs.onCellTap,
                                      .onSecondaryTap = _inputs.onCellSecondaryTap,
                                      .onSelectedElementPositionChanged = _inputs.onSelectedElementPositionChanged,
                                      .afterFrame = _inputs.afterFrame};
  grid.currentBattleUnit = _inputs.currentBattleUnit;
  grid.hasPendingPlacement = _inputs.hasPendingPlacement;
  grid.hideSetupBanner = _inputs.hideSetupBanner;
  _grid->build(grid);
  buildLargeUnits();
  placeLayers();
  update();
}

// Works as mark and sweep: the loop creates or updates a piece for each large unit to be shown and
// records its id in drawn, then the last loop deletes the pieces whose id is missing. Pieces are
// reused between rebuilds.
void GameBoardWidget::buildLargeUnits() {
  QWidget* container = layer(BoardLayer::largeUnits);
  std::unordered_set<std::string> drawn;
  const DebugGameplayState* gameplayState = _inputs.gameplayState;
  const GameState* state = gameplayState == nullptr ? nullptr : gameplayState->gameManager.gameState.get();
  if (container != nullptr && state != nullptr && _geometry.hasCells()) {
    const std::optional<Player> vision = gameplayState->visionPlayer();
    const UnitRef selected = gameplayState->selectedUnit();
    for (const UnitRef& unit : state->allUnits()) {
      if (!unit || drawn.contains(unit->instanceId)) continue;
      if (unit->width <= 1 && unit->height <= 1) continue;
      // Skipping a unit leaves its id out of drawn, so its piece is removed for as long as it is
      // animating.
      if (_inputs.animatingPositions.contains(unit->instanceId)) continue;
      const std::vector<Position> footprint = unit->getOccupiedPositions();
      // An empty vision turns this filter off, and the viewer's own units pass it by.
      if (vision && unit->owner != vision) {
        // An enemy is drawn whole once a cell of it is in sight, unless it is hidden from the viewer.
        const auto& visible = state->getVisiblePositions(*vision);
        const bool seen = std::any_of(footprint.begin(), footprint.end(),
                                      [&](const Position& cell) { return visible.contains(cell); });
        if (!seen || state->isUnitConcealed(*unit, *vision)) continue;
      }
      drawn.insert(unit->instanceId);
      // Takes the smallest row and column over the position and the footprint, so the box starts
      // at the top-left cell whichever cell the position names.
      int top = unit->position.row;
      int left = unit->position.col;
      for (const Position& cell : footprint) {
        top = std::min(top, cell.row);
        left = std::min(left, cell.col);
      }
      const QPointF corner = _geometry.tileToScreen(top, left);
      // Adds one pixel for each seam between the unit's cells: two cells of 40 px give a width of
      // 81.
      const QRect box(static_cast<int>(std::lround(corner.x())), static_cast<int>(std::lround(corner.y())),
                      static_cast<int>(std::lround(unit->width * _geometry.cellWidth + (unit->width - 1))),
                      static_cast<int>(std::lround(unit->height * _geometry.cellHeight + (unit->height - 1))));

      LargePiece& entry = _largePieces[unit->instanceId];
      // The same id can come back with a different unit reference; the old piece would keep
      // showing the old one, so it is replaced.
      if (entry.piece && entry.piece->unit() != unit) {
        delete entry.glow;
        delete entry.piece;
      }
      if (!entry.piece) {
        entry.piece = new UnitArtWidget(unit, UnitArtFlags{}, container);
        entry.piece->setAttribute(Qt::WA_TransparentForMouseEvents);
        // Sized before the glow is made on it; the second setGeometry() below serves reused pieces
        // after a move or resize.
        entry.piece->setGeometry(box);
        entry.glow = new SelectedGlow(entry.piece, _frames);
        entry.glow->setAttribute(Qt::WA_TransparentForMouseEvents);
        entry.piece->show();
      }
      entry.piece->setGeometry(box);
      // Raising in loop order makes the stacking follow allUnits(), with later units on top.
      entry.piece->raise();
      entry.glow->setSelected(selected && selected->instanceId == unit->instanceId);
      // Only the viewer's own hidden units are dimmed, and only until they are revealed.
      const bool dimmed = vision && unit->owner == vision && gameBoardIsStealthed(*unit) &&
                          !state->isStealthOrInvisibilityRevealed(*unit);
      auto* effect = qobject_cast<QGraphicsOpacityEffect*>(entry.piece->graphicsEffect());
      if (dimmed && effect == nullptr) {
        effect = new QGraphicsOpacityEffect(entry.piece);
        effect->setOpacity(kStealthedOpacity);
        entry.piece->setGraphicsEffect(effect);
      } else if (!dimmed && effect != nullptr) {
        // Qt deletes the old effect when it is replaced by null.
        entry.piece->setGraphicsEffect(nullptr);
      }
    }
  }
  for (auto it = _largePieces.begin(); it != _largePieces.end();) {
    if (drawn.contains(it->first)) {
      ++it;
      continue;
    }
    delete it->second.glow;
    delete it->second.piece;
    it = _largePieces.erase(it);
  }
}

// Returns null for an id with no piece. The next rebuild may delete the widget, so callers should
// not keep the pointer.
UnitArtWidget* GameBoardWidget::largePiece(const std::string& instanceId) const {
  const auto found = _largePieces.find(instanceId);
  return found == _largePieces.end() ? nullptr : found->second.piece.data();
}

// Takes ownership of the widget and deletes the one it replaces; null just clears the slot.
// Changing the parent hides a widget, hence the show().
void GameBoardWidget::setLayer(BoardLayer which, QWidget* widget) {
  QPointer<QWidget>& slot = _layers[static_cast<std::size_t>(which)];
  if (slot == widget) return;
  delete slot;
  slot = widget;
  if (widget != nullptr) {
    widget->setParent(this);
    gameBoardPassThrough(widget);
    widget->show();
  }
  placeLayers();
}

void GameBoardWidget::placeLayers() {
  const QRect whole = rect();
  const QRect inside =
      whole.adjusted(BoardGeometry::kMargin, BoardGeometry::kMargin, -BoardGeometry::kMargin, -BoardGeometry::kMargin);
  // Raising each layer in turn makes the enum order the stacking order, with the highest value on
  // top and all of them above the grid.
  for (int i = 0; i < kBoardLayerCount; ++i) {
    QWidget* widget = _layers[static_cast<std::size_t>(i)];
    if (widget == nullptr) continue;
    const auto which = static_cast<BoardLayer>(i);
    widget->setGeometry(boardLayerPlacement(which) == BoardLayerPlacement::insideMargin ? inside : whole);
    widget->raise();
  }
}

void GameBoardWidget::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), QColor::fromRgba(kBackground));
}

void GameBoardWidget::resizeEvent(QResizeEvent*) {
  // Cell sizes depend on the widget size, so everything is computed again; before the first build
  // there are only layers to place.
  if (_inputs.gameplayState != nullptr) {
    rebuild();
  } else {
    placeLayers();
  }
}

}  // namespace zv
