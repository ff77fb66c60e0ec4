#pragma once

#include <QPointF>
#include <QPointer>
#include <QRect>
#include <QSizeF>
#include <QWidget>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>

#include "game/core/models/position.h"
#include "game/core/models/unit_on_board.h"
#include "game/core/systems/game_start_system.h"
#include "screens/match/widgets/board_grid.h"

namespace zv {

class BoardCameraViewport;
class CardDrawNotificationSlot;
class MatchGameplayState;
class GameState;
class FrameTicker;
class HitsplatController;
class HitsplatOverlay;
class SelectedGlow;
class SocketNotificationController;
class SocketNotificationOverlay;
class UnitArtWidget;
class UnitOverlayController;
class UnitOverlayRenderer;
class VfxController;
class VfxRenderer;

// Where the board's cells go in an area of the screen: an 8 px margin, cells 1 px apart, sized to
// fill the area, or on boards larger than 15 cells the size a 15 × 15 board would get there (the
// camera then shows a part of the content). Every layer over the board places itself by it.
struct BoardGeometry {
  static constexpr int kMargin = 8;
  static constexpr int kGap = 1;
  static constexpr int kStandardSide = 15;
  static constexpr double kMinCameraCell = 8;

  int columns = 0;
  int rows = 0;
  double availableWidth = 0;
  double availableHeight = 0;
  bool cameraMode = false;
  double cellWidth = 0;
  double cellHeight = 0;

  static BoardGeometry compute(int columns, int rows, double availableWidth, double availableHeight);

  // An area too small for cells of a pixel each way shows only the board's background.
  bool hasCells() const { return columns > 0 && rows > 0 && cellWidth >= 1 && cellHeight >= 1; }
  // The top-left corner of a cell in the board's coordinates, margin included.
  QPointF tileToScreen(int row, int col) const;
  QPointF tileToScreen(const Position& cell) const { return tileToScreen(cell.row, cell.col); }
  // The whole board with its margins; larger than the area in camera mode.
  QSizeF contentSize() const;
  // "<width>_<height>" of the area, truncated to whole pixels.
  std::string layoutKey() const;
  // Where the hitsplats of a cell rise from, inside the margin: the cell's horizontal centre, 30 %
  // down from its top.
  QPointF hitsplatAnchor(const Position& cell) const;
  // The cell's centre in the board's coordinates.
  QPointF cellCentre(const Position& cell) const;
};

// The part of an area of `available` that a grid of `columns` × `rows` cells, each `cellShape`
// times as wide as it is high, fills at its largest with the board's margins and gaps, centred in
// the area. A shape of 0 or less, or a board without cells, takes the whole area.
QRect boardFittedArea(int columns, int rows, QSize available, double cellShape);

// The layers stacked over the grid, bottom first.
enum class BoardLayer { movingUnits, largeUnits, unitOverlays, effects, hitsplats, socketNotifications, drawBanner };
inline constexpr int kBoardLayerCount = 7;

// Where a layer lies: inside the 8 px margin (its origin is the first cell's corner) or over the
// whole board.
enum class BoardLayerPlacement { insideMargin, wholeBoard };
BoardLayerPlacement boardLayerPlacement(BoardLayer layer);

// What each build of the board is given, from the controller and its selection state.
struct GameBoardInputs {
  MatchGameplayState* gameplayState = nullptr;
  std::function<void(const Position&, const UnitRef&)> onCellTap;
  std::function<void(const Position&)> onCellSecondaryTap;
  std::function<void(const QRect&)> onSelectedElementPositionChanged;
  // Whether the controller holds the selected unit's rectangle now; unset: it does.
  std::function<bool()> hasSelectedElementRect;
  AnimatingPositions animatingPositions{};
  UnitRef currentBattleUnit{};
  bool hasPendingPlacement = false;
  bool hideSetupBanner = false;
  // The width over the height of every cell, kept with the grid centred in the region (the layout
  // settings' aspect lock); unset: the cells take the region's shape. The camera of a board larger
  // than 15 cells keeps its standard cells.
  std::optional<double> cellShape{};
  // The screen's after-frame queue; unset: after the current step.
  std::function<void(std::function<void()>)> afterFrame;
  // The match's presentation stores; a layer whose store is unset is not built.
  HitsplatController* hitsplatController = nullptr;
  SocketNotificationController* socketNotificationController = nullptr;
  VfxController* vfxController = nullptr;
  UnitOverlayController* unitOverlayController = nullptr;
  // The draw being announced, the count of notifications the controller has made active (a new
  // one, even the same notice again, starts a new banner) and the drawing player's name.
  std::optional<DrawVfxInfo> activeDrawNotification{};
  std::uint64_t drawNotificationSerial = 0;
  std::optional<std::string> drawNotificationPlayerName{};
  std::function<void()> onDrawNotificationComplete;
};

// The content point the camera opens on: the centre of the vision player's first champion (with
// no vision player, the first champion of either side), else of the board's middle cell.
QPointF boardCameraFocus(const GameState& state, std::optional<Player> vision, const BoardGeometry& geometry);

// The board region of the match screen: the board's background, the grid of cells in its own
// layer, and over it the walking units, the units larger than a cell, their overlays, the effects,
// the hitsplats, the socket popups and the draw banner. It is built again at every change of the
// controller (`build`) and whenever its area changes; it keeps nothing itself, the grid and its
// cells, the presentation layers, the camera and the banner keep what must survive. Taps, right
// clicks and hovering reach the cells through every layer above. A board larger than the standard
// one lies in a camera.
class GameBoardWidget final : public QWidget {
  Q_OBJECT

 public:
  static constexpr QRgb kBackground = 0xFF212121;
  static constexpr double kStealthedOpacity = 0.55;

  GameBoardWidget(FrameTicker& frames, QWidget* parent = nullptr);
  GameBoardWidget(const GameBoardWidget&) = delete;  // its layers and banner point at it
  GameBoardWidget& operator=(const GameBoardWidget&) = delete;
  ~GameBoardWidget() override;

  void build(GameBoardInputs inputs);

  const BoardGeometry& boardGeometry() const { return _geometry; }
  BoardGrid* grid() const { return _grid; }
  // The layered board: the region itself, or in camera mode the camera's child.
  QWidget* surface() const { return _surface; }
  BoardCameraViewport* camera() const { return _camera; }
  QWidget* layer(BoardLayer layer) const { return _layers[static_cast<std::size_t>(layer)]; }
  UnitOverlayRenderer* overlayLayer() const { return _overlays; }
  VfxRenderer* effectLayer() const { return _effects; }
  HitsplatOverlay* hitsplatLayer() const { return _hitsplats; }
  SocketNotificationOverlay* socketLayer() const { return _sockets; }
  CardDrawNotificationSlot& drawBanner() const { return *_drawSlot; }
  // The pieces by instance id, as drawn by the last build.
  UnitArtWidget* largePiece(const std::string& instanceId) const;
  UnitArtWidget* movingPiece(const std::string& instanceId) const;

  // The board dimension the follow-cam line was printed for last (one for the whole program).
  static std::optional<int> lastFollowCamDimension();
  static void _resetFollowCamLog();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  struct LargePiece {
    QPointer<UnitArtWidget> piece;
    QPointer<SelectedGlow> glow;
  };

  void rebuild();
  // A new layered board, in a camera or not; everything on the old one starts afresh.
  void makeSurface(bool cameraMode);
  void buildMovingUnits();
  void buildLargeUnits();
  void buildPresentationLayers();
  void buildDrawBanner();
  void placeLayers();
  void setLayerWidget(BoardLayer layer, QWidget* widget);
  void logFollowCam() const;

  FrameTicker& _frames;
  GameBoardInputs _inputs;
  BoardGeometry _geometry;
  bool _cameraMode = false;
  bool _disposing = false;
  QWidget* _surface = nullptr;
  BoardCameraViewport* _camera = nullptr;
  BoardGrid* _grid = nullptr;
  std::array<QPointer<QWidget>, kBoardLayerCount> _layers{};
  UnitOverlayRenderer* _overlays = nullptr;
  VfxRenderer* _effects = nullptr;
  HitsplatOverlay* _hitsplats = nullptr;
  SocketNotificationOverlay* _sockets = nullptr;
  // The stores the presentation layers follow now.
  UnitOverlayController* _overlayStore = nullptr;
  VfxController* _effectStore = nullptr;
  HitsplatController* _hitsplatStore = nullptr;
  SocketNotificationController* _socketStore = nullptr;
  std::unique_ptr<CardDrawNotificationSlot> _drawSlot;
  std::unordered_map<std::string, LargePiece> _largePieces;
  std::unordered_map<std::string, QPointer<UnitArtWidget>> _movingPieces;
};

}  // namespace zv
