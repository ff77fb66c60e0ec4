#pragma once

#include <QPointF>
#include <QPointer>
#include <QRect>
#include <QSizeF>
#include <QWidget>

#include <array>
#include <functional>
#include <string>
#include <unordered_map>

#include "game/core/models/position.h"
#include "game/core/models/unit_on_board.h"
#include "screens/debug/widgets/board_grid.h"

namespace zv {

class DebugGameplayState;
class FrameTicker;
class SelectedGlow;
class UnitArtWidget;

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
};

// The layers stacked over the grid, bottom first. The grid and the large units are the board's
// own; the others are filled by the parts that draw them.
enum class BoardLayer { movingUnits, largeUnits, unitOverlays, effects, hitsplats, socketNotifications, drawBanner };
inline constexpr int kBoardLayerCount = 7;

// Where a layer lies: inside the 8 px margin (its origin is the first cell's corner) or over the
// whole board.
enum class BoardLayerPlacement { insideMargin, wholeBoard };
BoardLayerPlacement boardLayerPlacement(BoardLayer layer);

// What each build of the board is given, from the controller and its selection state.
struct GameBoardInputs {
  DebugGameplayState* gameplayState = nullptr;
  std::function<void(const Position&, const UnitRef&)> onCellTap;
  std::function<void(const Position&)> onCellSecondaryTap;
  std::function<void(const QRect&)> onSelectedElementPositionChanged;
  AnimatingPositions animatingPositions{};
  UnitRef currentBattleUnit{};
  bool hasPendingPlacement = false;
  bool hideSetupBanner = false;
  // The screen's after-frame queue; unset: after the current step.
  std::function<void(std::function<void()>)> afterFrame;
};

// The board region of the match screen: the board's background, the grid of cells in its own
// layer, and over it the pieces of units larger than a cell. It is built again at every change
// of the controller (`build`) and whenever its area changes; it keeps nothing itself, the grid and
// its cells keep what must survive. Taps, right clicks and hovering reach the cells through every
// layer above.
class GameBoardWidget final : public QWidget {
  Q_OBJECT

 public:
  static constexpr QRgb kBackground = 0xFF212121;
  static constexpr double kStealthedOpacity = 0.55;

  GameBoardWidget(FrameTicker& frames, QWidget* parent = nullptr);
  ~GameBoardWidget() override;

  void build(GameBoardInputs inputs);

  const BoardGeometry& boardGeometry() const { return _geometry; }
  BoardGrid* grid() const { return _grid; }
  // The seam for the presentation layers: the board owns the widget, lets the pointer through it,
  // stacks it in layer order and keeps it placed. Null removes the layer.
  void setLayer(BoardLayer layer, QWidget* widget);
  QWidget* layer(BoardLayer layer) const { return _layers[static_cast<std::size_t>(layer)]; }
  // The large units' pieces by instance id, as drawn by the last build.
  UnitArtWidget* largePiece(const std::string& instanceId) const;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  struct LargePiece {
    QPointer<UnitArtWidget> piece;
    QPointer<SelectedGlow> glow;
  };

  void rebuild();
  void buildLargeUnits();
  void placeLayers();

  FrameTicker& _frames;
  GameBoardInputs _inputs;
  BoardGeometry _geometry;
  BoardGrid* _grid = nullptr;
  std::array<QPointer<QWidget>, kBoardLayerCount> _layers{};
  std::unordered_map<std::string, LargePiece> _largePieces;
};

}  // namespace zv
