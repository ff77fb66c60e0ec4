/*
 * Lays out the match board in its area and stacks the widgets over the grid of cells. Inputs are
 * stored by `build` and replayed by `rebuild`, which also runs on a resize: it computes the
 * geometry, swaps the layered surface if the camera mode changed, builds the grid, then the
 * pieces, presentation layers and draw banner. All of these work from the same `_geometry`, so it
 * must be settled before any of them is built. Pieces are kept by instance id between builds, and
 * a presentation layer lasts as long as its store stays the same.
 */
#include "screens/match/widgets/game_board_widget.h"

#include <QGraphicsOpacityEffect>
#include <QPaintEvent>
#include <QPainter>
#include <QRegion>

#include <algorithm>
#include <cmath>
#include <unordered_set>

#include "core/log/log.h"
#include "game/core/models/footprint.h"
#include "game/game_state.h"
#include "game/match_view/match_gameplay_state.h"
#include "game/orchestration/game_manager.h"
#include "screens/match/widgets/board_camera_viewport.h"
#include "screens/match/widgets/card_draw_notification_overlay.h"
#include "vfx/painting/hitsplat_overlay.h"
#include "vfx/painting/socket_notification_overlay.h"
#include "vfx/painting/unit_overlay_renderer.h"
#include "vfx/painting/vfx_renderer.h"
#include "widgets/selected_glow.h"
#include "widgets/unit_art_widget.h"

namespace zv {

namespace {

// Stealth counts from the card's own stats or from either status. A unit without a card or stats
// is judged by its statuses alone.
bool gameBoardIsStealthed(const UnitOnBoard& unit) {
  const bool cardStealth = unit.card && unit.card->stats && unit.card->stats->stealth;
  return cardStealth || unit.hasStatus("Stealthed") || unit.hasStatus("Invisible");
}

// A layer that draws nothing of its own and lets every pointer event through to the cells.
QWidget* gameBoardPassThrough(QWidget* widget) {
  widget->setAttribute(Qt::WA_TransparentForMouseEvents);
  return widget;
}

// The mouse transparency set here also covers the widget's children in Qt, so pieces placed in a
// container do not block the cells. The parent owns the container.
QWidget* gameBoardContainer(const char* name, QWidget* parent) {
  auto* widget = new QWidget(parent);
  widget->setObjectName(QString::fromLatin1(name));
  return gameBoardPassThrough(widget);
}

// A piece also covers the gaps between its own cells: 2 cells of 40.4 px give 2 × 40.4 + 1 = 81.8,
// rounded to 82. The corner must already be in the coordinates of the layer that holds the piece,
// with or without the margin.
QRect gameBoardPieceBox(double left, double top, int width, int height, const BoardGeometry& geometry) {
  return {static_cast<int>(std::lround(left)), static_cast<int>(std::lround(top)),
          static_cast<int>(std::lround(width * geometry.cellWidth + (width - 1))),
          static_cast<int>(std::lround(height * geometry.cellHeight + (height - 1)))};
}

// The dimension the follow-cam line was printed for last, for the whole program.
std::optional<int>& gameBoardLoggedDimension() {
  static std::optional<int> dimension;
  return dimension;
}

}  // namespace

// --- Geometry ---------------------------------------------------------------------------------

BoardGeometry BoardGeometry::compute(int columns, int rows, double availableWidth, double availableHeight) {
  // The cell sizes start at 0 and stay there for a board without columns or rows, which makes
  // `hasCells` false. In an area smaller than its margins and gaps the fitted sizes come out
  // negative, with the same result.
  BoardGeometry geometry;
  geometry.columns = columns;
  geometry.rows = rows;
  geometry.availableWidth = availableWidth;
  geometry.availableHeight = availableHeight;
  // The longer side decides, so a 16 × 5 board already gets a camera while 15 × 15 is still fitted
  // to the area.
  geometry.cameraMode = std::max(columns, rows) > kStandardSide;
  if (geometry.cameraMode) {
    // 16 px of margins and 14 gaps: the cell a standard board would have in the same area.
    constexpr double standardFrame = 2 * kMargin + (kStandardSide - 1) * kGap;
    // An area 930 px wide gives (930 - 30) / 15 = 60 px per cell whatever the column count. The
    // lower bound keeps camera cells at 8 px or more, so a tiny area never leaves a camera board
    // without cells.
    geometry.cellWidth = std::max(kMinCameraCell, (availableWidth - standardFrame) / kStandardSide);
    geometry.cellHeight = std::max(kMinCameraCell, (availableHeight - standardFrame) / kStandardSide);
  } else if (columns > 0 && rows > 0) {
    // The cells share what margins and gaps leave: 10 columns in 425 px get (425 - 16 - 9) / 10 =
    // 40 px. Width and height are worked out apart, so cells need not be square.
    geometry.cellWidth = (availableWidth - 2 * kMargin - (columns - 1) * kGap) / columns;
    geometry.cellHeight = (availableHeight - 2 * kMargin - (rows - 1) * kGap) / rows;
  }
  return geometry;
}

QPointF BoardGeometry::tileToScreen(int row, int col) const {
  return {col * (cellWidth + kGap) + kMargin, row * (cellHeight + kGap) + kMargin};
}

// On a fitted board this gives back the available area. With a camera it follows the cell count:
// 20 columns of 60 px take 1200 + 16 + 19 = 1235 px.
QSizeF BoardGeometry::contentSize() const {
  return {columns * cellWidth + 2 * kMargin + (columns - 1) * kGap,
          rows * cellHeight + 2 * kMargin + (rows - 1) * kGap};
}

// The margin is left out because the hitsplat layer itself starts inside it; adding it here would
// shift the splats by 8 px each way.
QPointF BoardGeometry::hitsplatAnchor(const Position& cell) const {
  return {cell.col * (cellWidth + kGap) + cellWidth / 2, cell.row * (cellHeight + kGap) + 0.3 * cellHeight};
}

QPointF BoardGeometry::cellCentre(const Position& cell) const {
  return tileToScreen(cell) + QPointF(cellWidth / 2, cellHeight / 2);
}

std::string BoardGeometry::layoutKey() const {
  return std::to_string(static_cast<long long>(availableWidth)) + "_" +
         std::to_string(static_cast<long long>(availableHeight));
}

// Finds the cell size the whole area would give, then cuts the direction with room to spare. For
// 10 × 10 cells of shape 1 in 425 × 225, cells could be 40 wide but only 20 high, so the width
// becomes 10 × 20 + 9 + 16 = 225 and the result starts at x = 100.
QRect boardFittedArea(int columns, int rows, QSize available, double cellShape) {
  const QRect whole(QPoint(0, 0), available);
  if (columns <= 0 || rows <= 0 || cellShape <= 0) return whole;
  constexpr double kFrame = 2 * BoardGeometry::kMargin;
  const double gapsX = (columns - 1) * BoardGeometry::kGap;
  const double gapsY = (rows - 1) * BoardGeometry::kGap;
  const double cellWidth = (available.width() - kFrame - gapsX) / columns;
  const double cellHeight = (available.height() - kFrame - gapsY) / rows;
  // An area with no room for cells is returned whole, as a shape cannot be kept there.
  if (cellWidth <= 0 || cellHeight <= 0) return whole;
  QSize fitted = available;
  if (cellWidth > cellShape * cellHeight) {
    fitted.setWidth(static_cast<int>(std::lround(columns * cellShape * cellHeight + gapsX + kFrame)));
  } else {
    // Here the width is the limit, so it stays and the height shrinks. When the shape already
    // fits, this gives the available height back, apart from rounding.
    fitted.setHeight(static_cast<int>(std::lround(rows * cellWidth / cellShape + gapsY + kFrame)));
  }
  return QRect(QPoint((available.width() - fitted.width()) / 2, (available.height() - fitted.height()) / 2), fitted);
}

// The placement decides the coordinates a layer's contents need: those inside the margin use
// positions without the 8 px, the others use `tileToScreen`. Moving a layer from one group to the
// other means changing how its positions are computed too.
BoardLayerPlacement boardLayerPlacement(BoardLayer layer) {
  switch (layer) {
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

QPointF boardCameraFocus(const GameState& state, std::optional<Player> vision, const BoardGeometry& geometry) {
  // The fallback when no champion matches. Integer division picks the cell: 20 rows and 30 columns
  // give row 10, column 15.
  Position focus{geometry.rows / 2, geometry.columns / 2};
  for (const UnitRef& unit : state.allUnits()) {
    if (!unit || unit->category != UnitCategory::champion) continue;
    // Without a vision player no owner is filtered out, so the first champion in the list is
    // taken.
    if (vision && unit->owner != vision) continue;
    focus = unit->position;
    break;
  }
  return geometry.cellCentre(focus);
}

// --- The board --------------------------------------------------------------------------------

GameBoardWidget::GameBoardWidget(FrameTicker& frames, QWidget* parent) : QWidget(parent), _frames(frames) {
  setObjectName(QStringLiteral("gameBoard"));
  // Qt no longer clears the widget before painting, so `paintEvent` has to cover each pixel that
  // the child widgets leave open.
  setAttribute(Qt::WA_OpaquePaintEvent);
  // Gives the board its surface, grid and banner slot at once; `rebuild`, `resizeEvent` and
  // `buildDrawBanner` use them without a null check.
  makeSurface(false);
}

// The banner is ended in the body, while `_inputs` still exists, because its completion callback
// reads the handler from there. If that handler asks for a build, `_disposing` turns it away.
GameBoardWidget::~GameBoardWidget() {
  // The banner ends (and says so) while the board still stands; nothing is built any more.
  _disposing = true;
  _drawSlot.reset();
}

// Drops the banner and all references to pieces and layers first, then deletes the old surface,
// which takes its child widgets with it. Pointers taken earlier from `grid()`, `surface()` or
// `layer()` are invalid afterwards.
void GameBoardWidget::makeSurface(bool cameraMode) {
  _drawSlot.reset();
  _largePieces.clear();
  _movingPieces.clear();
  _overlays = nullptr;
  _effects = nullptr;
  _hitsplats = nullptr;
  _sockets = nullptr;
  // Forgetting the stores makes the next `buildPresentationLayers` see them as new and create the
  // layers again on the new surface. If they were kept, the comparison would match and those
  // layers would stay missing.
  _overlayStore = nullptr;
  _effectStore = nullptr;
  _hitsplatStore = nullptr;
  _socketStore = nullptr;
  _layers = {};
  // A camera owns the layered board it shows.
  if (_camera != nullptr) {
    delete _camera;
    _camera = nullptr;
  } else {
    // Also reached on the first call, when the surface is null and the delete does nothing, and in
    // camera mode if no camera was made yet and the surface still has no parent.
    delete _surface;
  }
  _cameraMode = cameraMode;

  // In camera mode the surface starts without a parent and is handed to the camera that `rebuild`
  // creates.
  _surface = new QWidget(cameraMode ? nullptr : this);
  _surface->setObjectName(QStringLiteral("boardSurface"));
  _surface->setAttribute(Qt::WA_NoSystemBackground);
  _grid = new BoardGrid(_frames, _surface);
  _grid->move(BoardGeometry::kMargin, BoardGeometry::kMargin);
  setLayerWidget(BoardLayer::movingUnits, gameBoardContainer("movingUnits", _surface));
  setLayerWidget(BoardLayer::largeUnits, gameBoardContainer("largeUnits", _surface));
  setLayerWidget(BoardLayer::drawBanner, gameBoardContainer("drawBanner", _surface));
  _drawSlot = std::make_unique<CardDrawNotificationSlot>(_frames, layer(BoardLayer::drawBanner));
  // Only a surface with a parent is shown here; showing one without would open it as a separate
  // window.
  if (!cameraMode) {
    _surface->setGeometry(rect());
    _surface->show();
  }
}

void GameBoardWidget::build(GameBoardInputs inputs) {
  if (_disposing) return;
  // Kept so that a resize can build the board again without the controller. The callbacks and
  // store pointers in it therefore stay in use until the next build replaces them.
  _inputs = std::move(inputs);
  rebuild();
}

void GameBoardWidget::rebuild() {
  const GameState* state =
      _inputs.gameplayState == nullptr ? nullptr : _inputs.gameplayState->gameManager.gameState.get();
  // With no game to show, the geometry is reset first. The three builders then find no cells, so
  // they remove the remaining pieces and take the banner away.
  if (state == nullptr) {
    _geometry = BoardGeometry{};
    _grid->hide();
    buildMovingUnits();
    buildLargeUnits();
    buildDrawBanner();
    return;
  }
  // The first pass uses the full area to learn whether a camera is needed, as only fitted boards
  // keep a cell shape. The second pass cannot change that answer, since it depends on columns and
  // rows alone.
  _geometry = BoardGeometry::compute(state->boardWidth, state->boardHeight, width(), height());
  // The kept cell shape narrows or shortens the grid's area; the camera's content is not fitted.
  const QRect area = _inputs.cellShape && !_geometry.cameraMode
                         ? boardFittedArea(state->boardWidth, state->boardHeight, size(), *_inputs.cellShape)
                         : rect();
  if (area != rect())
    _geometry = BoardGeometry::compute(state->boardWidth, state->boardHeight, area.width(), area.height());
  // Must come before the grid or a layer is touched below, because it replaces them.
  if (_geometry.cameraMode != _cameraMode) makeSurface(_geometry.cameraMode);
  const bool shown = _geometry.hasCells();
  _grid->setVisible(shown);
  for (int i = 0; i < kBoardLayerCount; ++i) {
    QWidget* widget = _layers[static_cast<std::size_t>(i)];
    if (widget != nullptr) widget->setVisible(shown);
  }
  // Too little room for cells: pieces and banner go, while the presentation layers are only hidden
  // and reappear with the first build that has cells. The update repaints the bare background.
  if (!shown) {
    buildMovingUnits();
    buildLargeUnits();
    buildDrawBanner();
    update();
    return;
  }

  if (_cameraMode) {
    const QSizeF viewport(width(), height());
    const QPointF focus = boardCameraFocus(*state, _inputs.gameplayState->visionPlayer(), _geometry);
    // Made here and not in `makeSurface`, because it needs the content size and the focus. Later
    // builds keep the same camera and pass it the new values.
    if (_camera == nullptr) {
      _camera = new BoardCameraViewport(_frames, viewport, _geometry.contentSize(), focus, _surface, this);
      _camera->show();
    }
    _camera->setGeometry(rect());
    _camera->setFields(viewport, _geometry.contentSize(), focus);
    logFollowCam();
  } else {
    // The fitted area may be narrower or shorter than the widget, so the surface can lie at an
    // offset. The geometry counts from the surface's corner, not from the widget's.
    _surface->setGeometry(area);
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
                                      .afterFrame = _inputs.afterFrame,
                                      .hasSelectedElementRect = _inputs.hasSelectedElementRect};
  grid.currentBattleUnit = _inputs.currentBattleUnit;
  grid.hasPendingPlacement = _inputs.hasPendingPlacement;
  grid.hideSetupBanner = _inputs.hideSetupBanner;
  _grid->build(grid);
  // Reads the surface's rectangle, so it has to follow the steps above that size the surface.
  placeLayers();
  buildMovingUnits();
  buildLargeUnits();
  buildPresentationLayers();
  buildDrawBanner();
  // Nothing more is marked for repainting: the background never changes, and every cell, piece and
  // layer repaints itself where its own picture changed.
}

// Brings the pieces of walking units in line with `animatingPositions`: existing ones are moved,
// missing ones created, and those whose walk ended or went out of sight are deleted.
void GameBoardWidget::buildMovingUnits() {
  QWidget* container = layer(BoardLayer::movingUnits);
  std::unordered_set<std::string> drawn;
  const MatchGameplayState* gameplayState = _inputs.gameplayState;
  const GameState* state = gameplayState == nullptr ? nullptr : gameplayState->gameManager.gameState.get();
  if (container != nullptr && state != nullptr && _geometry.hasCells()) {
    const std::optional<Player> vision = gameplayState->visionPlayer();
    for (const auto& [id, at] : _inputs.animatingPositions) {
      const UnitRef unit = state->unitById(id);
      if (!unit) continue;
      if (vision && unit->owner != vision) {
        // A walking enemy shows only on a cell in sight, and never while it is hidden from the viewer.
        const Position cell{static_cast<int>(std::lround(at.row)), static_cast<int>(std::lround(at.col))};
        if (!state->getVisiblePositions(*vision).contains(cell) || state->isUnitConcealed(*unit, *vision)) continue;
      }
      drawn.insert(id);
      // The animated position is the middle of a unit with odd sides: a unit 3 wide at column 4.5
      // starts at column 3.5, which with 40 px cells is 3.5 × 41 = 143.5, rounded to 144. No
      // margin is added, as this layer starts inside it.
      const QRect box =
          gameBoardPieceBox((at.col - (unit->width - 1) / 2) * (_geometry.cellWidth + BoardGeometry::kGap),
                            (at.row - (unit->height - 1) / 2) * (_geometry.cellHeight + BoardGeometry::kGap),
                            unit->width, unit->height, _geometry);
      QPointer<UnitArtWidget>& piece = _movingPieces[id];
      // A piece made for a different unit under the same id is not reused. Deleting it sets the
      // QPointer to null, so the next check creates a new one.
      if (piece && piece->unit() != unit) delete piece.data();
      if (!piece) {
        piece = new UnitArtWidget(unit, UnitArtFlags{.isMoving = true}, container);
        piece->setAttribute(Qt::WA_TransparentForMouseEvents);
        piece->setGeometry(box);
        piece->show();
      }
      // Only a new position moves the piece; the same map repaints nothing.
      if (piece->geometry() != box) piece->setGeometry(box);
      piece->followUnit();
    }
  }
  // Stands outside the condition above so that it also runs without a state or cells; `drawn` is
  // empty then and all pieces go.
  for (auto it = _movingPieces.begin(); it != _movingPieces.end();) {
    if (drawn.contains(it->first)) {
      ++it;
      continue;
    }
    delete it->second.data();
    it = _movingPieces.erase(it);
  }
  // The layer draws nothing itself and stays shown: showing and hiding it about each walk would
  // repaint the whole board beneath it twice.
  if (container != nullptr) container->setVisible(_geometry.hasCells());
}

// Draws standing units that cover more than one cell as one piece each, reusing pieces by id as
// the walking units do.
void GameBoardWidget::buildLargeUnits() {
  QWidget* container = layer(BoardLayer::largeUnits);
  std::unordered_set<std::string> drawn;
  const MatchGameplayState* gameplayState = _inputs.gameplayState;
  const GameState* state = gameplayState == nullptr ? nullptr : gameplayState->gameManager.gameState.get();
  if (container != nullptr && state != nullptr && _geometry.hasCells()) {
    const std::optional<Player> vision = gameplayState->visionPlayer();
    const UnitRef selected = gameplayState->selectedUnit();
    for (const UnitRef& unit : state->allUnits()) {
      // A unit that the list names again is drawn once only.
      if (!unit || drawn.contains(unit->instanceId)) continue;
      if (unit->width <= 1 && unit->height <= 1) continue;
      // While it walks, the unit belongs to `buildMovingUnits`; drawing it here as well would show
      // it twice.
      if (_inputs.animatingPositions.contains(unit->instanceId)) continue;
      const std::vector<Position> footprint = unit->getOccupiedPositions();
      if (vision && unit->owner != vision) {
        // An enemy is drawn whole once a cell of it is in sight, unless it is hidden from the viewer.
        const auto& visible = state->getVisiblePositions(*vision);
        const bool seen = std::any_of(footprint.begin(), footprint.end(),
                                      [&](const Position& cell) { return visible.contains(cell); });
        if (!seen || state->isUnitConcealed(*unit, *vision)) continue;
      }
      drawn.insert(unit->instanceId);
      // The box starts at the smallest row and column of the footprint, so it does not matter
      // which of its cells `position` names. With an empty footprint the position itself is used.
      int top = unit->position.row;
      int left = unit->position.col;
      for (const Position& cell : footprint) {
        top = std::min(top, cell.row);
        left = std::min(left, cell.col);
      }
      // This layer covers the whole board, so the corner includes the margin, unlike the boxes of
      // walking units.
      const QPointF corner = _geometry.tileToScreen(top, left);
      const QRect box = gameBoardPieceBox(corner.x(), corner.y(), unit->width, unit->height, _geometry);

      LargePiece& entry = _largePieces[unit->instanceId];
      if (entry.piece && entry.piece->unit() != unit) {
        // The glow was made for this piece and goes before it. Both are QPointers and read as null
        // afterwards, which leads into the creation below.
        delete entry.glow;
        delete entry.piece;
      }
      if (!entry.piece) {
        entry.piece = new UnitArtWidget(unit, UnitArtFlags{}, container);
        entry.piece->setAttribute(Qt::WA_TransparentForMouseEvents);
        entry.piece->setGeometry(box);
        entry.glow = new SelectedGlow(entry.piece, _frames);
        entry.glow->setAttribute(Qt::WA_TransparentForMouseEvents);
        entry.piece->show();
      }
      if (entry.piece->geometry() != box) entry.piece->setGeometry(box);
      entry.piece->followUnit();
      entry.glow->setSelected(selected && selected->instanceId == unit->instanceId);
      // Only the viewer's own hidden units are faded, and only until they are revealed. Without a
      // vision player nothing is dimmed.
      const bool dimmed = vision && unit->owner == vision && gameBoardIsStealthed(*unit) &&
                          !state->isStealthOrInvisibilityRevealed(*unit);
      auto* effect = qobject_cast<QGraphicsOpacityEffect*>(entry.piece->graphicsEffect());
      if (dimmed && effect == nullptr) {
        // The effect is created once and kept while the unit stays dimmed; the piece owns it from
        // `setGraphicsEffect` on.
        effect = new QGraphicsOpacityEffect(entry.piece);
        effect->setOpacity(kStealthedOpacity);
        entry.piece->setGraphicsEffect(effect);
      } else if (!dimmed && effect != nullptr) {
        // Passing null makes Qt delete the installed effect, so it needs no delete of its own.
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

// Needs a gameplay state with a game state, as both are dereferenced unchecked; `rebuild` calls it
// only after testing them and finding cells.
void GameBoardWidget::buildPresentationLayers() {
  const MatchGameplayState& gameplayState = *_inputs.gameplayState;
  const GameState& state = *gameplayState.gameManager.gameState;
  const std::optional<Player> vision = gameplayState.visionPlayer();
  // The functions given to the layers capture this copy by value, so they stay valid after the
  // method returns and keep one consistent layout until the next build replaces them.
  const BoardGeometry geometry = _geometry;
  const auto tileToScreen = [geometry](int row, int col) { return geometry.tileToScreen(row, col); };
  const QSizeF cellSize(geometry.cellWidth, geometry.cellHeight);

  // Each layer follows one store; another store (a new match) gets a new layer.
  if (_inputs.unitOverlayController != _overlayStore) {
    _overlayStore = _inputs.unitOverlayController;
    // The member is set before `setLayerWidget` deletes the previous layer, so it never points at
    // a deleted widget. A null store leaves the slot empty.
    _overlays = _overlayStore == nullptr ? nullptr : new UnitOverlayRenderer(*_overlayStore, _frames, _surface);
    setLayerWidget(BoardLayer::unitOverlays, _overlays);
  }
  if (_overlays != nullptr) {
    UnitOverlayRendererInputs inputs;
    for (const UnitRef& unit : state.allUnits()) inputs.units.push_back(unit);
    inputs.tileToScreen = tileToScreen;
    inputs.cellSize = cellSize;
    for (const auto& [id, at] : _inputs.animatingPositions) inputs.animatingPositions.emplace(id, at);
    if (vision) {
      const PositionSet& visible = state.getVisiblePositions(*vision);
      inputs.visiblePositions.emplace(visible.begin(), visible.end());
      inputs.viewingPlayer = vision;
      // Creates the set even when no enemy is concealed, and has to precede the loop, which
      // inserts through it.
      inputs.concealedUnitIds.emplace();
      for (const UnitRef& unit : inputs.units) {
        // The list was copied with any null entries, hence the check.
        if (unit && unit->owner != vision && state.isUnitConcealed(*unit, *vision))
          inputs.concealedUnitIds->insert(unit->instanceId);
      }
    }
    _overlays->setInputs(std::move(inputs));
  }

  if (_inputs.vfxController != _effectStore) {
    _effectStore = _inputs.vfxController;
    _effects = _effectStore == nullptr ? nullptr : new VfxRenderer(*_effectStore, _frames, _surface);
    setLayerWidget(BoardLayer::effects, _effects);
  }
  // Passed on each build and not just for a new layer, because a resize changes the mapping while
  // the store stays the same.
  if (_effects != nullptr) _effects->setCellMapping(tileToScreen, cellSize);

  if (_inputs.hitsplatController != _hitsplatStore) {
    _hitsplatStore = _inputs.hitsplatController;
    _hitsplats = _hitsplatStore == nullptr ? nullptr : new HitsplatOverlay(*_hitsplatStore, _frames, _surface);
    setLayerWidget(BoardLayer::hitsplats, _hitsplats);
  }
  if (_hitsplats != nullptr)
    _hitsplats->setCellAnchor([geometry](const Position& cell) { return geometry.hitsplatAnchor(cell); });

  if (_inputs.socketNotificationController != _socketStore) {
    _socketStore = _inputs.socketNotificationController;
    _sockets = _socketStore == nullptr ? nullptr : new SocketNotificationOverlay(*_socketStore, _frames, _surface);
    setLayerWidget(BoardLayer::socketNotifications, _sockets);
  }
  if (_sockets != nullptr) {
    // The origin includes the margin, since the socket layer covers the whole board.
    _sockets->setCellOrigin([geometry](const Position& cell) { return geometry.tileToScreen(cell); },
                            geometry.cellWidth);
  }
}

// Passes the slot either the active notice or an empty value, which takes the banner away. The
// serial lets a repeated, identical notice count as a new one.
void GameBoardWidget::buildDrawBanner() {
  std::optional<CardDrawNotificationSlot::Shown> shown;
  if (_inputs.activeDrawNotification && _geometry.hasCells()) {
    shown = CardDrawNotificationSlot::Shown{
        .info = *_inputs.activeDrawNotification,
        .serial = _inputs.drawNotificationSerial,
        .playerName = QString::fromStdString(_inputs.drawNotificationPlayerName.value_or(std::string()))};
  }
  const BoardGeometry geometry = _geometry;
  // The banner calls whoever the board was built with last, also when it is taken away.
  _drawSlot->show(
      shown,
      [this] {
        if (_inputs.onDrawNotificationComplete) _inputs.onDrawNotificationComplete();
      },
      [geometry](const Position& cell) { return geometry.tileToScreen(cell); }, geometry.cellWidth);
}

// Null when the last build drew no such piece. Looking up with `find` avoids adding an empty entry
// for an unknown id.
UnitArtWidget* GameBoardWidget::largePiece(const std::string& instanceId) const {
  const auto found = _largePieces.find(instanceId);
  return found == _largePieces.end() ? nullptr : found->second.piece.data();
}

UnitArtWidget* GameBoardWidget::movingPiece(const std::string& instanceId) const {
  const auto found = _movingPieces.find(instanceId);
  return found == _movingPieces.end() ? nullptr : found->second.data();
}

// Puts a widget in a layer's slot and deletes the one that was there; null just empties the slot.
// The same widget again returns early, as it would otherwise be deleted while in use.
void GameBoardWidget::setLayerWidget(BoardLayer which, QWidget* widget) {
  QPointer<QWidget>& slot = _layers[static_cast<std::size_t>(which)];
  if (slot == widget) return;
  delete slot;
  slot = widget;
  if (widget != nullptr) {
    gameBoardPassThrough(widget);
    widget->show();
  }
  placeLayers();
  // Stacked once, when a layer comes: raising on every build would repaint every layer.
  for (const QPointer<QWidget>& layer : _layers) {
    if (layer) layer->raise();
  }
}

// Sizes the layers from the surface: on one of 425 × 225 the inside box starts at 8, 8 and
// measures 409 × 209. Slots without a widget are passed over.
void GameBoardWidget::placeLayers() {
  const QRect whole = _surface->rect();
  const QRect inside =
      whole.adjusted(BoardGeometry::kMargin, BoardGeometry::kMargin, -BoardGeometry::kMargin, -BoardGeometry::kMargin);
  for (int i = 0; i < kBoardLayerCount; ++i) {
    QWidget* widget = _layers[static_cast<std::size_t>(i)];
    if (widget == nullptr) continue;
    const auto which = static_cast<BoardLayer>(i);
    const QRect box = boardLayerPlacement(which) == BoardLayerPlacement::insideMargin ? inside : whole;
    if (widget->geometry() != box) widget->setGeometry(box);
  }
}

void GameBoardWidget::logFollowCam() const {
  const int dimension = std::max(_geometry.columns, _geometry.rows);
  std::optional<int>& logged = gameBoardLoggedDimension();
  // Only the longer side is compared, so going from 20 × 20 to 20 × 10 prints nothing, also when
  // another board widget printed the first line.
  if (logged == dimension) return;
  logged = dimension;
  const QSizeF content = _geometry.contentSize();
  log::info(
      "[GameBoard] follow-cam engaged: {}x{} board @ PvP-standard tile {:.0f}x{:.0f}px (scroll to zoom), "
      "content={:.0f}x{:.0f}, viewport={:.0f}x{:.0f}",
      _geometry.columns, _geometry.rows, _geometry.cellWidth, _geometry.cellHeight, content.width(), content.height(),
      _geometry.availableWidth, _geometry.availableHeight);
}

std::optional<int> GameBoardWidget::lastFollowCamDimension() { return gameBoardLoggedDimension(); }

void GameBoardWidget::_resetFollowCamLog() { gameBoardLoggedDimension().reset(); }

void GameBoardWidget::paintEvent(QPaintEvent* event) {
  QPainter painter(this);
  const QColor background = QColor::fromRgba(kBackground);
  // At a whole device pixel ratio every cell paints each pixel of its box, so the board fills only
  // around the grid and the lines between its cells. At a fractional one a cell's pixels and its
  // box round apart and the board fills beneath the cells too.
  const double ratio = devicePixelRatioF();
  // The whole area is filled as well when a camera covers the board or the grid is hidden, as the
  // strips below are worked out from a visible grid.
  if (_cameraMode || !_grid->isVisibleTo(this) || ratio != std::floor(ratio)) {
    painter.fillRect(rect(), background);
    return;
  }
  // Most repaints are a marker's or a hitsplat's box: only the strips that reach it are filled.
  const QRect exposed = event->rect();
  const auto fill = [&](const QRect& strip) {
    if (strip.intersects(exposed)) painter.fillRect(strip, background);
  };
  // Mapped through the surface, so the offset of a fitted board is included.
  const QRect grid(_grid->mapTo(this, QPoint(0, 0)), _grid->size());
  for (const QRect& strip : QRegion(rect()).subtracted(QRegion(grid))) fill(strip);
  // The gaps come in the grid's own coordinates and are shifted to the widget's before they are
  // compared with the exposed area.
  for (const QRect& gap : _grid->gaps()) fill(gap.translated(grid.topLeft()));
}

void GameBoardWidget::resizeEvent(QResizeEvent*) {
  // Once a gameplay state is known, a new size changes the cells and needs a full rebuild. Before
  // that only the surface and its empty layers follow the widget.
  if (_inputs.gameplayState != nullptr) {
    rebuild();
  } else if (!_cameraMode) {
    _surface->setGeometry(rect());
    placeLayers();
  }
}

}  // namespace zv
