/*
 * Tests the match board from its arithmetic up to its behaviour in a window: cell sizes, highlight
 * priorities, terrain colours and shipped pictures first, then a live board over a real match. The
 * shared fixture owns the match and the selection state, and rebuild() hands the board a new set
 * of inputs whose callbacks write into the fixture's lists. Methods of the selection state call
 * rebuild() by themselves, while values written straight into the match or the fixture need a
 * rebuild() before the board shows them. Tests then read the cells' looks, pieces, layers and
 * counted paint events, and step fades with the scheduler's virtual time.
 */
#include "screens/match/widgets/game_board_widget.h"

#include <QApplication>
#include <QDir>
#include <QGraphicsView>
#include <QImage>
#include <QMouseEvent>
#include <QPointer>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/log/log_capture.h"
#include "game/core/models/tile_upgrade.h"
#include "game/game_state.h"
#include "game/match_view/match_gameplay_state.h"
#include "game/orchestration/game_manager.h"
#include "game/orchestration/setup_executor.h"
#include "game/orchestration/turn_manager.h"
#include "screens/match/widgets/board_camera_viewport.h"
#include "screens/match/widgets/board_cell.h"
#include "screens/match/widgets/card_draw_notification_overlay.h"
#include "screens/match/widgets/game_colors.h"
#include "support/match_builder.h"
#include "support/match_screen_stand_in.h"
#include "support/paint_events.h"
#include "support/screen_fixture.h"
#include "support/shown_widget.h"
#include "support/test_paths.h"
#include "vfx/painting/hitsplat_overlay.h"
#include "vfx/painting/socket_notification_overlay.h"
#include "vfx/painting/unit_overlay_renderer.h"
#include "vfx/painting/vfx_renderer.h"
#include "vfx/unit_overlay_controller.h"
#include "widgets/selected_glow.h"
#include "widgets/unit_art_widget.h"

namespace zv {
namespace {

using test::unitCard;

// A unit striking with these manifests, each reaching as far as `ranges` says (1 when not given).
test::CardBuilder boardFighter(std::string name, std::vector<std::string> manifests, std::vector<int> ranges = {}) {
  // Both lists are copied into the lambda, which may run after the arguments have gone.
  return unitCard(std::move(name)).stats([manifests, ranges](CardStats& stats) {
    stats.basicAttackManifests = manifests;
    // Both attack values are set whichever manifests are named, so the helper serves a slash, a
    // fire or both.
    stats.slashAtk = 3;
    stats.fireAtk = 3;
    stats.attackRange = 1;
    // Without ranges the table for single manifests stays absent and the plain range of 1 holds.
    if (ranges.empty()) return;
    stats.manifestAttackConfigs.emplace();
    // The shorter list ends the loop, so a manifest without a range gets no entry of its own.
    for (std::size_t i = 0; i < manifests.size() && i < ranges.size(); ++i) {
      (*stats.manifestAttackConfigs)[manifests[i]] = ManifestAttackConfig{.range = ranges[i]};
      // The unit's own range becomes the longest of them: {1, 3} gives 3.
      stats.attackRange = std::max<std::int64_t>(stats.attackRange.value_or(1), ranges[i]);
    }
  });
}

// Takes red, green and blue from the number and the alpha from the second argument, so the leading
// FF in the callers' constants has no effect.
QColor boardArgb(QRgb color, double alpha) {
  QColor c = QColor::fromRgba(color);
  c.setAlphaF(static_cast<float>(alpha));
  return c;
}

// --- Geometry ---------------------------------------------------------------------------------

struct BoardGeometryCase {
  const char* name;
  int columns;
  int rows;
  double width;
  double height;
  bool camera;
  double cellWidth;
  double cellHeight;
  // GoogleTest finds this by its name and prints the case's name in messages instead of the bytes
  // of the struct.
  friend void PrintTo(const BoardGeometryCase& c, std::ostream* out) { *out << c.name; }
};

class BoardGeometryTable : public ::testing::TestWithParam<BoardGeometryCase> {};

TEST_P(BoardGeometryTable, SizesCellsFromTheAreaOrTheStandardBoard) {
  const BoardGeometryCase& c = GetParam();
  const BoardGeometry geometry = BoardGeometry::compute(c.columns, c.rows, c.width, c.height);
  EXPECT_EQ(geometry.cameraMode, c.camera);
  EXPECT_DOUBLE_EQ(geometry.cellWidth, c.cellWidth);
  EXPECT_DOUBLE_EQ(geometry.cellHeight, c.cellHeight);
}

// 800 less 16 px of margins and 14 gaps leaves 770 for 15 cells. The small map keeps 600 - 16 - 10
// = 574 for its columns and 600 - 16 - 11 = 573 for its rows. A 16th column brings the camera,
// whose cells are those of a 15 × 15 board in the same area. In 100 × 60 that rule would give
// under 5 px, so the lower limit of 8 applies.
INSTANTIATE_TEST_SUITE_P(
    Boards, BoardGeometryTable,
    ::testing::Values(BoardGeometryCase{"standard", 15, 15, 800, 800, false, 770.0 / 15, 770.0 / 15},
                      BoardGeometryCase{"notSquare", 15, 15, 800, 500, false, 770.0 / 15, 470.0 / 15},
                      BoardGeometryCase{"smallMap", 11, 12, 600, 600, false, 574.0 / 11, 573.0 / 12},
                      BoardGeometryCase{"wideBoardUsesCamera", 16, 15, 800, 800, true, 770.0 / 15, 770.0 / 15},
                      BoardGeometryCase{"cameraCellsAtLeast8", 20, 20, 100, 60, true, 8, 8}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(BoardGeometry, PlacesCellsInsideTheMarginOnePixelApart) {
  const BoardGeometry geometry = BoardGeometry::compute(15, 15, 800, 800);
  // 16 is the margin of 8 on both sides, 14 the gaps between 15 cells.
  const double cell = (800.0 - 16 - 14) / 15;
  // The row comes first in the call but decides y: (2, 3) lies three steps to the right and two
  // down.
  EXPECT_EQ(geometry.tileToScreen(2, 3), QPointF(3 * (cell + 1) + 8, 2 * (cell + 1) + 8));
  EXPECT_EQ(geometry.tileToScreen(0, 0), QPointF(8, 8));
  EXPECT_NEAR(geometry.contentSize().width(), 800, 1e-9);
  // The key cuts fractions off instead of rounding, as 800.9 gives 800; a change of less than a
  // pixel can therefore leave it the same.
  EXPECT_EQ(BoardGeometry::compute(15, 15, 800.9, 600.2).layoutKey(), "800_600");

  // Sixteen cells of 51.33 px with 15 gaps and the margins need about 852 px, more than the area.
  // The 15 rows still fit exactly.
  const BoardGeometry camera = BoardGeometry::compute(16, 15, 800, 800);
  EXPECT_GT(camera.contentSize().width(), 800);
  EXPECT_NEAR(camera.contentSize().height(), 800, 1e-9);
}

TEST(BoardGeometry, AnAreaTooSmallForOnePixelCellsHasNoCells) {
  // 30 px are used up by margins and gaps, which leaves nothing for the cells. 45 px leave 15, one
  // pixel for each cell and so the smallest area that has any.
  EXPECT_FALSE(BoardGeometry::compute(15, 15, 30, 800).hasCells());
  EXPECT_FALSE(BoardGeometry::compute(15, 15, 800, 0).hasCells());
  EXPECT_TRUE(BoardGeometry::compute(15, 15, 45, 45).hasCells());
}

TEST(BoardGrid, NeighbouringCellsAreExactlyOnePixelApart) {
  // A cell is 51.33 px here. Rounding position and width apart from each other could close some
  // gaps and double others, so the loop checks each pair in a row.
  const double cell = (800.0 - 16 - 14) / 15;
  for (int col = 0; col + 1 < 15; ++col) {
    const QRect left = BoardGrid::cellRect(4, col, cell, cell);
    const QRect right = BoardGrid::cellRect(4, col + 1, cell, cell);
    // QRect::right() is the last pixel inside the rectangle, so touching cells would differ by 1
    // and a free pixel between them makes 2.
    EXPECT_EQ(right.left() - left.right(), 2) << col;  // one gap pixel between them
  }
  // The grid leaves out the margins: 800 - 16 = 784.
  EXPECT_EQ(BoardGrid::gridSize(15, 15, cell, cell), QSize(784, 784));
}

// --- Highlight colours --------------------------------------------------------------------------

struct BoardHighlightCase {
  const char* name;
  // Several of these can be true for one cell at once; the function under test has to settle on
  // one colour.
  BoardCellTests tests;
  std::optional<QColor> color;
  friend void PrintTo(const BoardHighlightCase& c, std::ostream* out) { *out << c.name; }
};

class BoardCellHighlight : public ::testing::TestWithParam<BoardHighlightCase> {};

TEST_P(BoardCellHighlight, TheStrongestClassWinsAndTheHoverPreviewOverAll) {
  EXPECT_EQ(boardCellHighlightColor(GetParam().tests), GetParam().color);
}

// Cases with two classes show which one wins: the hover preview over selected, selected over
// attack, tile upgrade over move, spell tile over ability placement, ability placement over
// tribute, tribute over swap, swap over move, and move over setup. Alpha tells strengths of one
// class apart: an attack has 0.5, or 0.25 when just some manifests reach, and a chosen tribute or
// swap has 0.7 where an offered one has 0.4.
INSTANTIATE_TEST_SUITE_P(
    Priority, BoardCellHighlight,
    ::testing::Values(
        BoardHighlightCase{"none", {}, std::nullopt},
        BoardHighlightCase{"selectedOverAttack", {.selected = true, .attack = true}, boardArgb(0xFFFFEB3B, 0.5)},
        BoardHighlightCase{"moveUnderHover", {.move = true, .hoverPreview = true}, boardArgb(0xFFFFFFFF, 0.4)},
        BoardHighlightCase{"selectedUnderHover", {.selected = true, .hoverPreview = true}, boardArgb(0xFFFFFFFF, 0.4)},
        BoardHighlightCase{"attack", {.attack = true}, boardArgb(0xFFFF9800, 0.5)},
        BoardHighlightCase{
            "attackBySome", {.attack = true, .attackBySomeManifests = true}, boardArgb(0xFFFF9800, 0.25)},
        BoardHighlightCase{"tileUpgrade", {.move = true, .tileUpgrade = true}, boardArgb(0xFFFF5722, 0.4)},
        BoardHighlightCase{
            "spellTileOverPlacement", {.spellTile = true, .abilityPlacement = true}, boardArgb(0xFF9C27B0, 0.5)},
        BoardHighlightCase{"battleAbilityUnit", {.battleAbilityUnit = true}, boardArgb(0xFF9C27B0, 0.5)},
        BoardHighlightCase{
            "abilityPlacement", {.abilityPlacement = true, .tributeChosen = true}, boardArgb(0xFFFFC107, 0.5)},
        BoardHighlightCase{"tributeChosen", {.tributeTarget = true, .tributeChosen = true}, boardArgb(0xFFF44336, 0.7)},
        BoardHighlightCase{"tributeTarget", {.tributeTarget = true, .swapChosen = true}, boardArgb(0xFFF44336, 0.4)},
        BoardHighlightCase{"swapChosen", {.swapTarget = true, .swapChosen = true}, boardArgb(0xFF64FFDA, 0.7)},
        BoardHighlightCase{"swapTarget", {.move = true, .swapTarget = true}, boardArgb(0xFF009688, 0.4)},
        BoardHighlightCase{"move", {.move = true, .setup = true}, boardArgb(0xFF4CAF50, 0.5)},
        BoardHighlightCase{"setupAnchor", {.setup = true}, boardArgb(0xFF00BCD4, 0.8)},
        BoardHighlightCase{"placement", {.placement = true}, boardArgb(0xFF00BCD4, 0.8)}),
    [](const auto& info) { return std::string(info.param.name); });

// --- Terrain colours -----------------------------------------------------------------------------

struct BoardTileColourCase {
  const char* name;
  TileType type;
  // No value leaves the bare terrain.
  std::optional<std::string> upgrade;
  QRgb color;
  const char* icon;
  friend void PrintTo(const BoardTileColourCase& c, std::ostream* out) { *out << c.name; }
};

class GameColorsTable : public ::testing::TestWithParam<BoardTileColourCase> {};

TEST_P(GameColorsTable, GivesEachTerrainItsColourAndIcon) {
  Tile tile(Position{4, 4}, GetParam().type);
  // Text other than "bush" gives the wood bridge, which is enough for the two upgrades in the
  // table.
  if (GetParam().upgrade)
    tile.upgrade = *GetParam().upgrade == "bush" ? TileUpgrade::bush() : TileUpgrade::woodBridge();
  EXPECT_EQ(GameColors::getTileColor(tile), QColor::fromRgba(GetParam().color));
  EXPECT_EQ(GameColors::getTileIcon(tile), GetParam().icon);
}

// An upgrade's colour and icon take the place of those beneath it: grass with a bush gives "park",
// not "grass".
INSTANTIATE_TEST_SUITE_P(
    Terrain, GameColorsTable,
    ::testing::Values(
        BoardTileColourCase{"grass", TileType::grass, std::nullopt, 0xFF3D7A3D, "grass"},
        BoardTileColourCase{"riverOceanHasTheHelpIcon", TileType::riverOcean, std::nullopt, 0xFF2E7D9A, "help"},
        BoardTileColourCase{"blocked", TileType::blocked, std::nullopt, 0xFF2A2A2A, "block"},
        BoardTileColourCase{"coast", TileType::coast, std::nullopt, 0xFFD4B896, "beach_access"},
        BoardTileColourCase{"woodBridgeOverRiver", TileType::river, "wood_bridge", 0xFF8B4789, "architecture"},
        BoardTileColourCase{"bushOnGrass", TileType::grass, "bush", 0xFF2D5016, "park"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(GameColors, NoTerrainIsGreyWithTheHelpIcon) {
  EXPECT_EQ(GameColors::getBaseTypeColor(std::nullopt), QColor::fromRgba(0xFF9E9E9E));
  EXPECT_EQ(GameColors::getBaseTypeIcon(std::nullopt), "help");
}

// --- The shipped art -----------------------------------------------------------------------------

TEST(ShippedBoardArt, TilesAreDrawnLargeEnoughForBigCellsAndTheBushLetsTheUnitShowThrough) {
  // The pictures are read from the source tree, so this checks the files that are shipped and not
  // a copy made for the tests.
  const QDir root(QString::fromStdString(test::sourceRoot().string()) + QStringLiteral("/assets/tile_art"));
  int tiles = 0;
  // Looks one folder deep: a picture lying directly in the root or further down is not counted.
  for (const QString& folder : root.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
    for (const QString& file : QDir(root.filePath(folder)).entryList({QStringLiteral("*.png")})) {
      const QImage image(root.filePath(folder + QStringLiteral("/") + file));
      EXPECT_EQ(image.size(), QSize(128, 128)) << folder.toStdString() << "/" << file.toStdString();
      ++tiles;
    }
  }
  // A lower bound lets new tiles be added freely, yet fails on a missing or empty folder, where
  // the loop above would have checked nothing.
  EXPECT_GE(tiles, 20);

  // Leaves with gaps: some of the picture is open, most of its edge is leaves.
  const QImage bush(root.filePath(QStringLiteral("upgrade_bush/bush.png")));
  ASSERT_FALSE(bush.isNull());
  int open = 0;
  int covered = 0;
  for (int y = 0; y < bush.height(); ++y) {
    // Alpha below 32 of 255 counts as open. The conditional yields one of the two counters itself,
    // so each pixel adds to exactly one.
    for (int x = 0; x < bush.width(); ++x) (qAlpha(bush.pixel(x, y)) < 32 ? open : covered) += 1;
  }
  // Of 128 × 128 = 16384 pixels more than 3276 must be open and more than 5461 covered. Too few
  // open ones would hide the unit, too few covered ones the bush.
  EXPECT_GT(open, bush.width() * bush.height() / 5);
  EXPECT_GT(covered, bush.width() * bush.height() / 3);
}

// --- The board over a match -------------------------------------------------------------------

// A match in its main phase with the board over it, rebuilt at every change of the selection as
// the screen rebuilds it, and every call the board makes recorded.
class GameBoardFixture : public test::ScreenFixture {
 protected:
  // The match is declared before the selection state, which needs the match's manager. The
  // callback given here leads to rebuild(), which does nothing until a board is shown.
  GameBoardFixture()
      : match(scheduler, 7,
              test::ScreenMatch::sides("Alice", "Bob", unitCard("Sun Champion").hp(20).hero(),
                                       unitCard("Moon Champion").hp(20).hero(), {unitCard("Recruit")})),
        gameplay(
            match.gameManager(), [this] { rebuild(); }, false) {
    // Turn 2 lies in the Sun; the tests of the tint and the deployment zones change the turn
    // number from there.
    match.toPhase(GamePhase::mainPhase, 2);
  }

  ~GameBoardFixture() override {
    // The board goes first, while the match and the selection it points to still exist. The
    // scheduler then runs out what is still queued, before those members are destroyed.
    board.reset();
    scheduler.runUntilIdle();
  }

  // The board is shown at its size before its first build. Calling this again replaces the board,
  // so one test can go through several sizes.
  GameBoardWidget& showBoard(QSize size = {800, 800}) {
    board = std::make_unique<GameBoardWidget>(frames);
    board->resize(size);
    EXPECT_TRUE(test::showExposed(*board));
    rebuild();
    return *board;
  }

  void rebuild() {
    // The selection can change before there is a board, as in tests that choose first and show
    // afterwards; the first build then picks the choice up.
    if (!board) return;
    // The inputs start empty at each build, so a fixture field that has been reset, such as the
    // cell shape, really disappears from the board.
    GameBoardInputs inputs;
    inputs.gameplayState = &gameplay;
    inputs.onCellTap = [this](const Position& cell, const UnitRef& unit) { taps.emplace_back(cell, unit); };
    inputs.onCellSecondaryTap = [this](const Position& cell) { secondaryTaps.push_back(cell); };
    inputs.onSelectedElementPositionChanged = [this](const QRect& rect) { reports.push_back(rect); };
    inputs.animatingPositions = animating;
    inputs.currentBattleUnit = battleUnit;
    inputs.hideSetupBanner = hideSetupBanner;
    inputs.cellShape = cellShape;
    // The controllers are left out unless a test asks for them, so the tests of plain cells run
    // without hitsplats, effects and unit overlays.
    if (withPresentation) {
      inputs.hitsplatController = match.gameManager().hitsplatController.get();
      inputs.socketNotificationController = match.gameManager().socketNotificationController.get();
      inputs.vfxController = match.gameManager().vfxController.get();
      inputs.unitOverlayController = &overlays;
    }
    inputs.activeDrawNotification = draw;
    inputs.drawNotificationSerial = drawSerial;
    inputs.drawNotificationPlayerName = drawPlayerName;
    inputs.onDrawNotificationComplete = [this] { ++drawCompletions; };
    board->build(std::move(inputs));
  }

  // There is no check for null, so the position must lie on the grid. A new layout replaces the
  // cells, so a reference kept across a resize must not be used.
  BoardCell& cell(Position at) { return *board->grid()->cellAt(at); }

  // Only these cells are in the human player's sight.
  void sees(std::vector<Position> cells) {
    // The list replaces the sight of player 1 and does not add to it; the reference leads into the
    // live state, and the board takes the change up at its next build.
    PositionSet& visible = match.state().visiblePositions[Player::player1];
    visible.clear();
    for (const Position& at : cells) visible.insert(at);
  }

  UnitRef place(std::optional<Player> owner, Position at, CardRef card = unitCard("Recruit")) {
    UnitRef unit = match.placeUnit(card, owner, at);
    // This records a failure but does not stop the test, so after a refused placement the caller
    // goes on with an empty unit.
    EXPECT_TRUE(unit) << at;
    return unit;
  }

  void clickCell(Position at, Qt::MouseButton button = Qt::LeftButton) {
    // The event goes straight to the cell's widget, past whatever lies over it. Whether the layers
    // let the pointer through is checked on its own further down.
    QTest::mouseClick(&cell(at), button, {}, cell(at).rect().center());
  }

  void advance(std::int64_t ms) {
    // Timers fire first, and the updates they ask for are painted when the event loop runs after
    // them.
    scheduler.advanceBy(ms);
    QApplication::processEvents();
  }

  test::ScreenMatch match;
  MatchGameplayState gameplay;
  std::unique_ptr<GameBoardWidget> board;
  // Places of walking units by instance id, with fractional rows and columns; a unit with an entry
  // here is taken out of its cell.
  AnimatingPositions animating;
  UnitRef battleUnit;
  bool hideSetupBanner = false;
  // Width of a cell divided by its height. Without a value the cells take the shape of the area.
  std::optional<double> cellShape;
  bool withPresentation = false;
  UnitOverlayController overlays{scheduler};
  std::optional<DrawVfxInfo> draw;
  // Raised to mark an otherwise equal draw notification as a new one.
  std::uint64_t drawSerial = 0;
  std::optional<std::string> drawPlayerName;
  int drawCompletions = 0;
  // What the taps told the game. The unit is the one the viewer is shown, which can be a
  // remembered copy or null.
  std::vector<std::pair<Position, UnitRef>> taps;
  std::vector<Position> secondaryTaps;
  // Rectangles in the board's coordinates, in the order in which the cells reported them.
  std::vector<QRect> reports;
};

using GameBoardLayout = GameBoardFixture;

// The suite name is an alias of the shared fixture, so tests are grouped by topic without a class
// for each group.
TEST_F(GameBoardLayout, FillsTheAreaWithOneCellPerBoardCell) {
  showBoard();
  EXPECT_EQ(board->grid()->cells().size(), 225u);
  EXPECT_EQ(board->grid()->pos(), QPoint(8, 8));
  const QRect first = cell({0, 0}).geometry();
  EXPECT_EQ(first.topLeft(), QPoint(0, 0));
  // The grid sits 8 px inside the board and cells are placed from the grid's corner. Mapped to the
  // board, both offsets add up to the place the geometry gives.
  EXPECT_EQ(cell({2, 3}).mapTo(board.get(), QPoint(0, 0)), board->boardGeometry().tileToScreen(2, 3).toPoint());
  // The key holds the area and the board's dimensions, so a change of either can be told from the
  // text.
  EXPECT_EQ(board->grid()->key(), "grid_800_800_15x15");
}

TEST(BoardFittedArea, KeepsTheCellShapeAndCentresTheGrid) {
  struct Case {
    const char* name;
    QSize available;
    // Cell width divided by height, where 0 asks for no shape and returns the whole region.
    double shape;
    QRect expected;
  };
  // 15 cells take 16 px of margins and 14 px of gaps besides themselves.
  const std::vector<Case> cases = {
      {"square cells in a wide region", {1000, 800}, 1, QRect(100, 0, 800, 800)},
      {"square cells in a tall region", {800, 1000}, 1, QRect(0, 100, 800, 800)},
      {"square cells in a square region", {800, 800}, 1, QRect(0, 0, 800, 800)},
      {"cells half as wide again as high", {1000, 800}, 1.5, QRect(0, 61, 1000, 677)},
      {"no shape", {1000, 800}, 0, QRect(0, 0, 1000, 800)},
  };
  // For the shape 1.5 the width decides: (1000 - 30) / 15 = 64.67 px wide, so 43.11 px high. 15
  // rows with margins and gaps take 676.67, rounded to 677, and (800 - 677) / 2 leaves 61 above.
  for (const Case& each : cases) {
    SCOPED_TRACE(each.name);
    EXPECT_EQ(boardFittedArea(15, 15, each.available, each.shape), each.expected);
  }
  // With no columns there is nothing to divide the region by, so it comes back whole.
  EXPECT_EQ(boardFittedArea(0, 15, {1000, 800}, 1), QRect(0, 0, 1000, 800)) << "a board without cells";
}

// The aspect lock keeps the cells square whatever the region's shape, the grid centred in it;
// without a shape the cells take the region's.
TEST_F(GameBoardLayout, AKeptCellShapeNarrowsTheGridAndCentresIt) {
  cellShape = 1.0;
  showBoard({1000, 800});
  // A square grid of 800 fits the height, and the 200 px left over are split into 100 on either
  // side.
  EXPECT_EQ(board->surface()->geometry(), QRect(100, 0, 800, 800));
  EXPECT_DOUBLE_EQ(board->boardGeometry().cellWidth, board->boardGeometry().cellHeight);
  // 100 px to the left of the surface and the margin of 8.
  EXPECT_EQ(cell({0, 0}).mapTo(board.get(), QPoint(0, 0)), QPoint(108, 8));
  cellShape.reset();
  rebuild();
  EXPECT_EQ(board->surface()->geometry(), QRect(0, 0, 1000, 800));
  // Without the shape, the columns share 1000 - 30 px and the rows 800 - 30.
  EXPECT_GT(board->boardGeometry().cellWidth, board->boardGeometry().cellHeight);
}

TEST_F(GameBoardLayout, AnAreaTooSmallForCellsShowsTheBackgroundAlone) {
  // 24 px are less than the 30 that margins and gaps take, so no cell gets any size.
  showBoard({24, 24});
  EXPECT_FALSE(board->grid()->isVisible());
  const QImage picture = test::renderWidget(*board);
  EXPECT_EQ(picture.pixelColor(12, 12), QColor::fromRgba(GameBoardWidget::kBackground));
}

// The board leaves the cells' boxes to the cells and fills around the grid and between the cells
// itself: every pixel is painted by one of them whatever the cells' fractional size or the grid's
// place, so nothing drawn over the board before can stay behind on it.
TEST_F(GameBoardLayout, EveryPixelIsPaintedByTheBoardOrACell) {
  struct Case {
    const char* name;
    QSize size;
    std::optional<double> shape;
  };
  const std::vector<Case> cases = {
      {"whole cells", {800, 800}, std::nullopt},
      {"fractional cells", {997, 613}, std::nullopt},
      {"square cells centred in a wide region", {1283, 811}, 1.0},
      {"wide cells centred in a tall region", {701, 1009}, 1.5},
  };
  // A marker colour. The check works as long as neither the board nor a cell paints in exactly
  // this shade.
  const QColor unpainted(255, 0, 255);
  for (const Case& each : cases) {
    SCOPED_TRACE(each.name);
    cellShape = each.shape;
    // A new board for each case, so nothing is left over from the layout before.
    showBoard(each.size);
    ASSERT_TRUE(board->grid()->isVisible());
    QImage picture(each.size, QImage::Format_ARGB32_Premultiplied);
    picture.fill(unpainted);
    // Without the window's background, so only what the board and its cells paint lands.
    board->render(&picture, QPoint(), QRegion(), QWidget::DrawChildren);
    int left = 0;
    QPoint first(-1, -1);
    for (int y = 0; y < picture.height(); ++y) {
      for (int x = 0; x < picture.width(); ++x) {
        if (picture.pixelColor(x, y) != unpainted) continue;
        // The scan goes row by row and keeps the place of the first miss alone, while the count
        // goes on.
        if (left++ == 0) first = QPoint(x, y);
      }
    }
    EXPECT_EQ(left, 0) << "first unpainted pixel at " << first.x() << "," << first.y();
  }
}

TEST_F(GameBoardLayout, ANewAreaStartsEveryCellAfresh) {
  showBoard();
  sees({{6, 6}});
  rebuild();
  // Watched rather than compared by address: a new cell may well take the old one's memory.
  const QPointer<BoardCell> before = &cell({6, 6});
  board->resize(700, 700);
  QApplication::processEvents();
  // Qt leaves deferred deletions to a running event loop, and processEvents() does not deliver
  // them here. They are sent by hand, or the watched pointer would still be set.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(board->grid()->key(), "grid_700_700_15x15");
  EXPECT_TRUE(before.isNull()) << "the old cell is gone";
  EXPECT_DOUBLE_EQ(cell({6, 6}).veilOpacity(), 0.0);  // its first build: no fade
}

// --- What a cell shows ---------------------------------------------------------------------------

using BoardCellSight = GameBoardFixture;

TEST_F(BoardCellSight, AnEnemyInABushNoViewerUnitTouchesIsNotShownAndATapReportsNoUnit) {
  match.state().editTile({6, 6})->type = TileType::bush;
  const UnitRef lurker = place(Player::player2, {6, 6});
  // Three cells from the bush: the bush cell is in sight, but no unit of the viewer touches it.
  place(Player::player1, {6, 9});
  sees({{6, 6}, {6, 9}});
  showBoard();
  // The cell counts as visible while its unit does not, so sight of the cell alone must not decide
  // what is drawn.
  EXPECT_TRUE(cell({6, 6}).look().visible);
  EXPECT_EQ(cell({6, 6}).look().shownUnit, nullptr);
  EXPECT_EQ(cell({6, 6}).unitPiece(), nullptr);
  clickCell({6, 6});
  ASSERT_EQ(taps.size(), 1u);
  EXPECT_EQ(taps[0].first, (Position{6, 6}));
  // The tap must not give the enemy away either: the position arrives with no unit.
  EXPECT_EQ(taps[0].second, nullptr);

  // A viewer unit next to the bush makes it out, under the leaves.
  place(Player::player1, {6, 7});
  // The visible cells were not changed; the neighbour at (6, 7) alone makes the difference.
  rebuild();
  EXPECT_EQ(cell({6, 6}).look().shownUnit, lurker);
  EXPECT_TRUE(cell({6, 6}).look().inBush);
}

TEST_F(BoardCellSight, AnUnseenCellShowsTheRememberedBuildingNeverTheLiveUnit) {
  const UnitRef tower = place(Player::player2, {4, 4}, unitCard("Watchtower").hp(12).structure());
  // The memory is a copy made for the fog, so harm done to the live tower afterwards does not
  // reach it.
  match.state().lastKnownBuildings[Player::player1].insert_or_assign(Position{4, 4}, tower->copyForFog());
  const int rememberedHp = tower->hp;
  tower->hp = 3;  // hurt out of sight: the viewer does not know
  sees({{8, 8}});
  showBoard();
  const BoardCellLook& look = cell({4, 4}).look();
  // These two go together: fogged stands for a remembered building on a cell out of sight.
  EXPECT_FALSE(look.visible);
  EXPECT_TRUE(look.fogged);
  ASSERT_NE(look.shownUnit, nullptr);
  EXPECT_EQ(look.shownUnit->hp, rememberedHp);
  EXPECT_NE(look.shownUnit, tower);
  // A remembered building has no full veil over it, or it could not be seen.
  EXPECT_DOUBLE_EQ(cell({4, 4}).veilOpacity(), 0.0);

  // The building fell, unseen: the viewer still remembers it standing there.
  match.state().removeUnit(tower);
  rebuild();
  // The memory stays until the viewer sees the cell again, so removing the live unit changes
  // nothing here.
  EXPECT_TRUE(cell({4, 4}).look().fogged);
  EXPECT_EQ(cell({4, 4}).look().shownUnit->hp, rememberedHp);

  // A stranger walks onto the cell out of sight: still the memory, never the live unit.
  const UnitRef stranger = place(Player::player2, {4, 4});
  rebuild();
  EXPECT_NE(cell({4, 4}).look().shownUnit, stranger);
  clickCell({4, 4});
  ASSERT_EQ(taps.size(), 1u);
  EXPECT_NE(taps[0].second, stranger);
  // The id is that of the fallen tower: the tap hands over the remembered copy, never the unit now
  // standing there.
  EXPECT_EQ(taps[0].second->instanceId, tower->instanceId);
}

TEST_F(BoardCellSight, AnUnseenEnemyWithoutAMemoryIsPlainFog) {
  place(Player::player2, {4, 8});
  sees({{8, 8}});
  showBoard();
  EXPECT_EQ(cell({4, 8}).look().shownUnit, nullptr);
  // Being out of sight is not enough for this flag; it needs a memory to show.
  EXPECT_FALSE(cell({4, 8}).look().fogged);
  EXPECT_DOUBLE_EQ(cell({4, 8}).veilOpacity(), BoardCell::kVeilOpacity);
  clickCell({4, 8});
  ASSERT_EQ(taps.size(), 1u);
  EXPECT_EQ(taps[0].second, nullptr);
}

TEST_F(BoardCellSight, TheFoggedBuildingIsShadedAndUnveiledInThePicture) {
  const UnitRef tower = place(Player::player2, {4, 4}, unitCard("Watchtower").hp(12).structure());
  match.state().lastKnownBuildings[Player::player1].insert_or_assign(Position{4, 4}, tower->copyForFog());
  sees({{8, 8}});
  showBoard();
  const QImage fogged = test::renderWidget(cell({4, 4}));
  // Same row, also out of sight, but without a memory, so it gives the plain fog to compare with.
  const QImage plain = test::renderWidget(cell({4, 10}));
  // Plain fog is far darker than a remembered building under its light shade.
  EXPECT_LT(plain.pixelColor(2, 2).lightness(), 30);
  EXPECT_GT(fogged.pixelColor(fogged.width() / 2, fogged.height() / 2).lightness(),
            plain.pixelColor(plain.width() / 2, plain.height() / 2).lightness());
}

// --- Fades -----------------------------------------------------------------------------------

using BoardCellFades = GameBoardFixture;

TEST_F(BoardCellFades, ACellComingIntoSightFadesItsVeilOverASecond) {
  sees({});
  showBoard();
  EXPECT_DOUBLE_EQ(cell({6, 6}).veilOpacity(), 0.85);  // first build: at once
  sees({{6, 6}});
  rebuild();
  // The fade has been started but no time has passed, so the veil still has its old strength.
  EXPECT_DOUBLE_EQ(cell({6, 6}).veilOpacity(), 0.85);
  advance(500);
  // The fade is linear: after half of the second, half of 0.85 is left.
  EXPECT_NEAR(cell({6, 6}).veilOpacity(), 0.425, 1e-9);
  rebuild();  // no change of sight: the fade runs on
  EXPECT_NEAR(cell({6, 6}).veilOpacity(), 0.425, 1e-9);
  // 999 ms in all, one short of the end, so a fade that finishes early is caught as well.
  advance(499);
  EXPECT_GT(cell({6, 6}).veilOpacity(), 0.0);
  advance(1);
  EXPECT_DOUBLE_EQ(cell({6, 6}).veilOpacity(), 0.0);

  // Lost again: back to 0.85 over a second.
  sees({});
  rebuild();
  advance(250);
  // The veil comes back at the same rate: a quarter of the second gives 0.85 × 0.25 = 0.2125.
  EXPECT_NEAR(cell({6, 6}).veilOpacity(), 0.2125, 1e-9);
  advance(750);
  EXPECT_DOUBLE_EQ(cell({6, 6}).veilOpacity(), 0.85);
}

TEST_F(BoardCellFades, TheMoonTintComesAtOnceAtTheShiftAndFadesInOnARevealedCell) {
  sees({{6, 6}});
  showBoard();
  EXPECT_DOUBLE_EQ(cell({6, 6}).moonTintOpacity(), 0.0);  // turn 2 is in the Sun
  // Turn 4 lies in the Moon. Setting the number is enough, as the phase of the sky follows from
  // it.
  match.state().turnNumber = 4;
  rebuild();
  // A cell that was in sight already takes the full tint at once; the slow way is kept for cells
  // just revealed.
  EXPECT_DOUBLE_EQ(cell({6, 6}).moonTintOpacity(), 0.15);

  sees({{6, 6}, {6, 7}});
  rebuild();
  EXPECT_DOUBLE_EQ(cell({6, 7}).moonTintOpacity(), 0.0);
  advance(500);
  // Half of the second gives half of 0.15.
  EXPECT_NEAR(cell({6, 7}).moonTintOpacity(), 0.075, 1e-9);
  advance(500);
  EXPECT_DOUBLE_EQ(cell({6, 7}).moonTintOpacity(), 0.15);

  // Revealed in the Sun, a cell fades the tint out.
  match.state().turnNumber = 7;
  // Turn 7 is in the Sun again. The cell (6, 8), out of sight during the Moon, still starts with
  // the full tint and loses it over the next second.
  sees({{6, 6}, {6, 7}, {6, 8}});
  rebuild();
  EXPECT_DOUBLE_EQ(cell({6, 8}).moonTintOpacity(), 0.15);
  advance(1000);
  EXPECT_DOUBLE_EQ(cell({6, 8}).moonTintOpacity(), 0.0);
  EXPECT_DOUBLE_EQ(cell({6, 6}).moonTintOpacity(), 0.0);
}

// --- Tile colours and pieces ----------------------------------------------------------------------

using BoardCellTiles = GameBoardFixture;

TEST_F(BoardCellTiles, DeploymentZonesTakeTheSunOrMoonShade) {
  // A reference to the live state, so the changes of turn and tiles below show through it.
  const GameState& state = match.state();
  // (12, 5) and (14, 9) are opposite corners of player 1's zone, and (12, 4), one column outside,
  // keeps its terrain colour.
  EXPECT_EQ(boardCellTileColor(state, {12, 5}), boardArgb(0xFFFFD54F, 0.5));
  EXPECT_EQ(boardCellTileColor(state, {14, 9}), boardArgb(0xFFFFD54F, 0.5));
  EXPECT_EQ(boardCellTileColor(state, {0, 7}), boardArgb(0xFF9FA8DA, 0.3));
  EXPECT_EQ(boardCellTileColor(state, {12, 4}), GameColors::getTileColor(*state.getTile({12, 4})));
  match.state().turnNumber = 4;
  // In the Moon the strengths change places: the lower zone falls from 0.5 to 0.3 and the upper
  // one rises from 0.3 to 0.5.
  EXPECT_EQ(boardCellTileColor(state, {13, 7}), boardArgb(0xFFFFE082, 0.3));
  EXPECT_EQ(boardCellTileColor(state, {2, 5}), boardArgb(0xFF7986CB, 0.5));
  // A cell without a tile still needs a colour. These two neighbours take different greys, so the
  // cells can be told apart.
  match.state().tiles.erase(Position{6, 6});
  match.state().tiles.erase(Position{6, 7});
  EXPECT_EQ(boardCellTileColor(state, {6, 6}), QColor::fromRgba(0xFF616161));
  EXPECT_EQ(boardCellTileColor(state, {6, 7}), QColor::fromRgba(0xFF424242));
}

TEST_F(BoardCellTiles, TheViewersOwnStealthedUnitIsFaintUntilRevealed) {
  const UnitRef scout = place(Player::player1, {6, 6});
  scout->addStatusEffect("Stealthed");
  sees({{6, 6}});
  showBoard();
  ASSERT_NE(cell({6, 6}).unitPiece(), nullptr);
  // The owner must still see the unit to command it, so it is faint and not hidden.
  EXPECT_DOUBLE_EQ(cell({6, 6}).unitPieceOpacity(), 0.55);
  place(Player::player2, {5, 6});  // standing next to it, the enemy sees through the stealth
  rebuild();
  EXPECT_DOUBLE_EQ(cell({6, 6}).unitPieceOpacity(), 1.0);
}

TEST_F(BoardCellTiles, EveryCellOfALargeUnitReportsItAndItIsDrawnOnce) {
  // A 2 × 2 unit anchored on (5, 5) covers rows 5 and 6, columns 5 and 6.
  const UnitRef giant = place(Player::player1, {5, 5}, unitCard("Giant").size(2, 2));
  sees({{5, 5}, {5, 6}, {6, 5}, {6, 6}});
  showBoard();
  for (const Position at : {Position{5, 5}, Position{5, 6}, Position{6, 5}, Position{6, 6}}) {
    EXPECT_EQ(cell(at).unitPiece(), nullptr) << at;  // drawn by the board, not the cells
    // Each of the four cells answers for the unit, not just the one it is anchored on.
    clickCell(at);
    ASSERT_FALSE(taps.empty());
    EXPECT_EQ(taps.back().second, giant) << at;
  }
  // One tap for each click: a unit lying over four cells does not multiply the reports.
  EXPECT_EQ(taps.size(), 4u);
  UnitArtWidget* piece = board->largePiece(giant->instanceId);
  ASSERT_NE(piece, nullptr);
  const QPointF corner = board->boardGeometry().tileToScreen(5, 5);
  EXPECT_EQ(piece->mapTo(board.get(), QPoint(0, 0)), corner.toPoint());
  // The piece lies over the cells it covers. If it took the mouse, their clicks would stop at it.
  EXPECT_TRUE(piece->testAttribute(Qt::WA_TransparentForMouseEvents));
}

TEST_F(BoardCellTiles, AnEnemyLargeUnitIsDrawnWholeOnceACellOfItIsInSight) {
  const UnitRef giant = place(Player::player2, {5, 5}, unitCard("Giant").size(2, 2));
  sees({{8, 8}});
  showBoard();
  EXPECT_EQ(board->largePiece(giant->instanceId), nullptr);
  // One of its four cells is enough; the other three are still out of sight.
  sees({{5, 5}});
  rebuild();
  EXPECT_NE(board->largePiece(giant->instanceId), nullptr);
  giant->addStatusEffect("Invisible");  // hidden from the viewer: not drawn at all
  rebuild();
  EXPECT_EQ(board->largePiece(giant->instanceId), nullptr);
}

TEST_F(BoardCellTiles, RightClicksAndHoveringGoToTheBoardAndTheSelection) {
  showBoard();
  clickCell({3, 9}, Qt::RightButton);
  EXPECT_EQ(secondaryTaps, std::vector<Position>{Position({3, 9})});
  EXPECT_TRUE(taps.empty());

  // The events are built by hand, so the test does not depend on where the system's pointer
  // happens to be.
  QEnterEvent enter(QPointF(2, 2), QPointF(2, 2), QPointF(2, 2));
  QApplication::sendEvent(&cell({3, 9}), &enter);
  // The cell writes the hover into the selection state, from which the previews of the whole board
  // are worked out.
  EXPECT_EQ(gameplay.hoveredPosition, (Position{3, 9}));
  QEvent leave(QEvent::Leave);
  QApplication::sendEvent(&cell({3, 9}), &leave);
  EXPECT_EQ(gameplay.hoveredPosition, std::nullopt);
}

// --- Highlights from the selection ------------------------------------------------------------

using BoardCellModes = GameBoardFixture;

TEST_F(BoardCellModes, SetUpAnchorsAreCyanUnlessTheBannerIsHidden) {
  match.state().phase = GamePhase::setup;
  // Both the phase on the state and the step on the executor are set before the anchors are asked
  // for and the board is built.
  match.gameManager().setupExecutor->setupSubPhase = SetupSubPhase::placeChampion;
  const std::vector<Position> anchors = match.gameManager().getValidChampionPositions();
  ASSERT_FALSE(anchors.empty());
  showBoard();
  EXPECT_EQ(cell(anchors.front()).look().highlight, boardArgb(0xFF00BCD4, 0.8));
  // No rebuild() is needed here: changing the hover through the method builds the board by itself.
  gameplay.setHoveredPosition(anchors.front());
  EXPECT_EQ(cell(anchors.front()).look().highlight, boardArgb(0xFFFFFFFF, 0.4));
  gameplay.setHoveredPosition(std::nullopt);
  hideSetupBanner = true;
  rebuild();
  EXPECT_EQ(cell(anchors.front()).look().highlight, std::nullopt);
  // The briefing is still part of the setup phase, but it offers no place for a champion, so the
  // banner's setting no longer matters.
  match.gameManager().setupExecutor->setupSubPhase = SetupSubPhase::briefing;
  hideSetupBanner = false;
  rebuild();
  EXPECT_EQ(cell(anchors.front()).look().highlight, std::nullopt);
}

TEST_F(BoardCellModes, ATwoByTwoSummonPreviewsItsFootprintUnderThePointer) {
  const CardRef giant = unitCard("Giant").size(2, 2);
  // These fields are written directly, which builds nothing, so the board is shown after them.
  gameplay.deploymentCard = giant;
  gameplay.deploymentPositions = {Position{13, 6}, Position{13, 8}};
  showBoard();
  // Anchored on (13, 6), the unit covers rows 13 and 14, columns 6 and 7.
  EXPECT_EQ(cell({14, 7}).look().highlight, boardArgb(0xFF00BCD4, 0.8));
  EXPECT_EQ(cell({12, 6}).look().highlight, std::nullopt);
  // The pointer is on the far corner of the footprint, not on its anchor. The anchor covering this
  // cell must be found from it, and then all four of its cells turn white.
  gameplay.setHoveredPosition(Position{14, 7});
  for (const Position at : {Position{13, 6}, Position{13, 7}, Position{14, 6}, Position{14, 7}})
    EXPECT_EQ(cell(at).look().highlight, boardArgb(0xFFFFFFFF, 0.4)) << at;
  EXPECT_EQ(cell({13, 8}).look().highlight, boardArgb(0xFF00BCD4, 0.8));  // covered by the other anchor only
}

// An area spell aimed at a tile shows, under the pointer, the cells its meteor reaches: the tile
// and its eight neighbours, cut at the board's edge; a spell of one tile shows the tile alone.
TEST_F(BoardCellModes, AnAreaSpellShowsTheCellsItWouldHitUnderThePointer) {
  CardEffect meteor;
  meteor.trigger = "on_play";
  meteor.effect = "damage_tile_area";
  // The helper makes unit cards, so the type is changed and the stats are taken off to leave a
  // spell.
  const CardRef rain = unitCard("Rain").card([&meteor](CardModel& card) {
    card.type = "spell";
    card.stats.reset();
    card.effects = {meteor};
  });
  // This spell has no effect that covers an area, so there are no neighbours to preview.
  const CardRef single = unitCard("Spark").card([](CardModel& card) {
    card.type = "spell";
    card.stats.reset();
  });
  const QColor area = boardArgb(0xFFFF7043, 0.6);
  const QColor purple = boardArgb(0xFF9C27B0, 0.5);
  gameplay.startSpellTileTargeting(rain, {Position{7, 7}, Position{0, 0}});
  showBoard();
  EXPECT_EQ(cell({7, 7}).look().highlight, purple);
  EXPECT_EQ(cell({6, 6}).look().highlight, std::nullopt) << "no area before the pointer is on a target";
  gameplay.setHoveredPosition(Position{7, 7});
  for (int row = 5; row <= 9; ++row)
    for (int col = 5; col <= 9; ++col) {
      // The loop looks at 5 × 5 cells around (7, 7): the inner 9 must show the area and the 16
      // around them must not, so a reach that is too wide fails too.
      const bool inArea = std::abs(row - 7) <= 1 && std::abs(col - 7) <= 1;
      EXPECT_EQ(cell({row, col}).look().highlight == area, inArea) << Position{row, col};
    }
  // In the corner five of the nine cells fall off the board and four are left.
  gameplay.setHoveredPosition(Position{0, 0});
  for (const Position at : {Position{0, 0}, Position{0, 1}, Position{1, 0}, Position{1, 1}})
    EXPECT_EQ(cell(at).look().highlight, area) << at;
  // Once the pointer has left, the first target goes back to the plain colour of a spell tile.
  EXPECT_EQ(cell({7, 7}).look().highlight, purple);
  gameplay.setHoveredPosition(Position{3, 3});
  EXPECT_EQ(cell({3, 3}).look().highlight, std::nullopt) << "a tile the spell cannot aim at shows no area";

  gameplay.startSpellTileTargeting(single, {Position{7, 7}});
  gameplay.setHoveredPosition(Position{7, 7});
  // This neighbour was lit by the first spell at the same pointer position, so a leftover of the
  // earlier targeting would show here.
  EXPECT_EQ(cell({6, 6}).look().highlight, std::nullopt);
}

TEST_F(BoardCellModes, TheActingUnitsMovesAndTargetsLightUpAndThePointersCellIsWhite) {
  const UnitRef knight = place(Player::player1, {10, 6}, boardFighter("Knight", {"slash"}));
  const UnitRef foe = place(Player::player2, {9, 6});
  // The whole board is in sight, so that no move or target is missing because of fog.
  std::vector<Position> everything;
  for (int row = 0; row < 15; ++row)
    for (int col = 0; col < 15; ++col) everything.push_back({row, col});
  sees(everything);
  // The battle phase and the acting unit are set by hand before the selection, from which the
  // offered moves and targets are worked out.
  match.state().phase = GamePhase::battlePhase;
  match.gameManager().turnManager->currentBattleUnit = knight;
  gameplay.selectUnit(knight);
  gameplay.toggleMoves();
  showBoard();
  std::optional<Position> step;
  // Any offered cell other than the unit's own will do, so the last one found is kept. The unit's
  // own cell would show the selection colour instead.
  for (const Position& at : match.gameManager().getValidMovePositions(knight))
    if (at != knight->position) step = at;
  ASSERT_TRUE(step.has_value());
  EXPECT_EQ(cell(*step).look().highlight, boardArgb(0xFF4CAF50, 0.5));
  EXPECT_EQ(cell({10, 6}).look().highlight, boardArgb(0xFFFFEB3B, 0.5));
  EXPECT_TRUE(cell({10, 6}).unitGlow()->isSelected());
  gameplay.setHoveredPosition(*step);
  EXPECT_EQ(cell(*step).look().highlight, boardArgb(0xFFFFFFFF, 0.4));

  // Showing the attacks puts the moves away, so the step lit just before loses its colour.
  gameplay.toggleAttacks();
  EXPECT_EQ(cell({9, 6}).look().highlight, boardArgb(0xFFFF9800, 0.5));
  ASSERT_NE(cell({9, 6}).unitPiece(), nullptr);
  EXPECT_EQ(cell({9, 6}).unitPiece()->unit(), foe);
  // The piece gets its own mark beside the cell's highlight, and the two are worked out for the
  // same target.
  EXPECT_TRUE(cell({9, 6}).unitPiece()->flags().isAttackTarget);
  EXPECT_EQ(cell(*step).look().highlight, std::nullopt);
}

TEST_F(BoardCellModes, ATargetOnlySomeManifestsReachIsAFainterOrange) {
  // The slash reaches the next cell only, the fire three cells.
  const UnitRef archer = place(Player::player1, {10, 6}, boardFighter("Archer", {"slash", "fire"}, {1, 3}));
  place(Player::player2, {9, 6});
  place(Player::player2, {10, 8});
  sees({{10, 6}, {9, 6}, {10, 8}});
  match.state().phase = GamePhase::battlePhase;
  match.gameManager().turnManager->currentBattleUnit = archer;
  gameplay.selectUnit(archer);
  gameplay.toggleAttacks();
  showBoard();
  // This foe is one cell away, within reach of both manifests, so it has the full strength.
  EXPECT_EQ(cell({9, 6}).look().highlight, boardArgb(0xFFFF9800, 0.5));
  // Two cells away the slash with its range of 1 falls short and the fire with 3 reaches, so the
  // orange is half as strong.
  EXPECT_EQ(cell({10, 8}).look().highlight, boardArgb(0xFFFF9800, 0.25));

  // With the slash chosen, only the target it reaches is offered.
  gameplay.selectAttackType("slash");
  EXPECT_TRUE(cell({9, 6}).look().tests.attack);
  EXPECT_FALSE(cell({10, 8}).look().tests.attack);
}

TEST_F(BoardCellModes, TributesAndSpellTargetsMarkTheirUnits) {
  const UnitRef chosen = place(Player::player1, {10, 4});
  const UnitRef offered = place(Player::player1, {10, 6});
  const UnitRef target = place(Player::player2, {6, 6});
  sees({{10, 4}, {10, 6}, {6, 6}});
  // Selected before the board exists: the calls to rebuild() return at once, and showBoard() does
  // the first build with the choice in place.
  gameplay.startTributeSelection(unitCard("Ogre"), {chosen, offered}, 1);
  gameplay.toggleTributeSelection(chosen);
  showBoard();
  EXPECT_EQ(cell({10, 4}).look().highlight, boardArgb(0xFFF44336, 0.7));
  EXPECT_EQ(cell({10, 6}).look().highlight, boardArgb(0xFFF44336, 0.4));
  ASSERT_NE(cell({10, 4}).unitPiece(), nullptr);
  // The chosen unit and the one still on offer carry different flags, matching the two strengths
  // of red.
  EXPECT_TRUE(cell({10, 4}).unitPiece()->flags().isTributeSelected);
  EXPECT_TRUE(cell({10, 6}).unitPiece()->flags().isTributeTarget);

  gameplay.cancelTributeSelection();
  gameplay.startSpellTargeting(unitCard("Bolt"), {target});
  // No rebuild() stands before this, as starting the targeting has already built the board.
  EXPECT_EQ(cell({6, 6}).look().highlight, boardArgb(0xFF9C27B0, 0.5));
  EXPECT_TRUE(cell({6, 6}).unitPiece()->flags().isSpellTarget);
}

TEST_F(BoardCellModes, AUnitWhoseOncePerTurnAbilityIsSpentNoLongerGlows) {
  CardEffect ability{.trigger = "activated_ability", .effect = "heal_self", .description = "Mends itself"};
  const UnitRef medic = place(Player::player1, {10, 7}, unitCard("Medic").effect(ability));
  medic->hp = 4;  // hurt, so that mending itself is worth a use
  sees({{10, 7}});
  match.state().currentPlayer = Player::player1;
  showBoard();
  ASSERT_NE(cell({10, 7}).unitPiece(), nullptr);
  EXPECT_TRUE(cell({10, 7}).unitPiece()->flags().canAct);
  // The use is written straight into the tracker, which tells the board nothing, so a build has to
  // follow.
  match.gameManager().activatedAbilitySystem->usageTracker.recordUsage(medic->instanceId, 0);
  rebuild();
  EXPECT_FALSE(cell({10, 7}).unitPiece()->flags().canAct);
}

TEST_F(BoardCellModes, TheActiveBattleUnitWearsTheStrongestMarkAndACyanBorder) {
  const UnitRef knight = place(Player::player1, {9, 6}, unitCard("Knight").atk(3));
  const UnitRef squire = place(Player::player1, {9, 8}, unitCard("Squire").atk(2));
  sees({{9, 6}, {9, 8}});
  match.state().phase = GamePhase::battlePhase;
  battleUnit = knight;
  showBoard();
  EXPECT_TRUE(cell({9, 6}).look().isActiveBattleUnit);
  EXPECT_TRUE(cell({9, 6}).unitPiece()->flags().isSelected);
  // The unit whose turn it is wears the selection mark instead, so the mark for being able to act
  // is left to the others.
  EXPECT_FALSE(cell({9, 6}).look().canAct);
  EXPECT_TRUE(cell({9, 8}).look().canAct);
  // A unit that has struck is done, and its mark goes at the next build.
  squire->hasAttacked = true;
  rebuild();
  EXPECT_FALSE(cell({9, 8}).look().canAct);
  // The cell's own box, without the piece whose glow reaches over the border.
  QImage box(cell({9, 6}).size(), QImage::Format_ARGB32_Premultiplied);
  cell({9, 6}).render(&box, QPoint(), QRegion(), QWidget::DrawWindowBackground);
  // Columns 0 and 1 both have the border's colour, so it is at least two pixels wide; half the
  // height keeps the sample away from the corners.
  EXPECT_EQ(box.pixelColor(0, box.height() / 2), QColor::fromRgba(BoardCell::kActiveBattleBorder));
  EXPECT_EQ(box.pixelColor(1, box.height() / 2), QColor::fromRgba(BoardCell::kActiveBattleBorder));
}

// --- Selection report and moving units ----------------------------------------------------------

using BoardCellSelection = GameBoardFixture;

TEST_F(BoardCellSelection, EachCellOfTheSelectedUnitReportsItsRectangleOnceAfterTheFrame) {
  const UnitRef giant = place(Player::player1, {5, 5}, unitCard("Giant").size(2, 2));
  sees({{5, 5}, {5, 6}, {6, 5}, {6, 6}});
  showBoard();
  gameplay.selectUnit(giant);
  // The selection has built the board already, but the cells put their reports off, so nothing may
  // have arrived yet.
  EXPECT_TRUE(reports.empty());  // not before the frame
  scheduler.runUntilIdle();
  // One report for each cell of the 2 × 2 unit.
  ASSERT_EQ(reports.size(), 4u);
  // Row by row: the footprint's last cell reports last.
  EXPECT_EQ(reports.front(), QRect(cell({5, 5}).mapTo(board.get(), QPoint(0, 0)), cell({5, 5}).size()));
  EXPECT_EQ(reports.back(), QRect(cell({6, 6}).mapTo(board.get(), QPoint(0, 0)), cell({6, 6}).size()));
  for (const Position at : {Position{5, 5}, Position{6, 6}})
    EXPECT_EQ(cell(at).look().highlight, boardArgb(0xFFFFEB3B, 0.5)) << at;

  rebuild();  // still selected: no new report
  scheduler.runUntilIdle();
  EXPECT_EQ(reports.size(), 4u);
  // Clearing makes the cells forget that they reported, so choosing the same unit again brings
  // four more, 4 + 4 = 8.
  gameplay.clearSelection();
  gameplay.selectUnit(giant);
  scheduler.runUntilIdle();
  EXPECT_EQ(reports.size(), 8u);
}

TEST_F(BoardCellSelection, WhileUnitsMoveTheCellsAreKeptAndShowNoMovingUnit) {
  const UnitRef runner = place(Player::player1, {9, 4});
  const UnitRef other = place(Player::player1, {9, 10});
  sees({{9, 4}, {9, 10}, {9, 5}});
  showBoard();
  ASSERT_NE(cell({9, 4}).unitPiece(), nullptr);

  // From its first entry here the runner belongs to the layer of moving units; leaving it in its
  // cell as well would draw it twice.
  animating.insert_or_assign(runner->instanceId, VisualPosition{9, 4.5});
  rebuild();
  EXPECT_EQ(cell({9, 4}).unitPiece(), nullptr);
  EXPECT_EQ(cell({9, 4}).look().shownUnit, nullptr);

  // The next frames keep the grid as it was, whatever else changes.
  sees({{9, 4}, {9, 10}});
  // The same unit at a new place: the set of walkers is unchanged, which is why the grid can skip
  // this build.
  animating.insert_or_assign(runner->instanceId, VisualPosition{9, 4.8});
  // The inputs go straight to the grid because its build() returns whether it really built. Size
  // and layout key must match the board's, so that nothing but the walkers can be the reason for a
  // build.
  BoardGridInputs grid;
  grid.columns = 15;
  grid.rows = 15;
  grid.cellWidth = board->boardGeometry().cellWidth;
  grid.cellHeight = board->boardGeometry().cellHeight;
  grid.layoutKey = board->boardGeometry().layoutKey();
  grid.gameplayState = &gameplay;
  grid.animatingPositions = animating;
  EXPECT_FALSE(board->grid()->build(grid));
  // This cell was taken out of sight above but still looks visible, which shows that the grid kept
  // its old cells.
  EXPECT_TRUE(cell({9, 5}).look().visible);  // not rebuilt

  // Another unit starts moving: a new grid build.
  grid.animatingPositions.insert_or_assign(other->instanceId, VisualPosition{9, 10});
  // Now the set of walkers has changed, so the cell of the second unit has to give up its piece.
  EXPECT_TRUE(board->grid()->build(grid));
  EXPECT_EQ(cell({9, 10}).unitPiece(), nullptr);
  // Nothing moves: every build builds.
  grid.animatingPositions.clear();
  EXPECT_TRUE(board->grid()->build(grid));
  EXPECT_TRUE(board->grid()->build(grid));
  // The runner is back in its cell, as it has no entry among the walkers any more.
  EXPECT_NE(cell({9, 4}).unitPiece(), nullptr);
}

// --- Moving units --------------------------------------------------------------------------

using GameBoardMovingUnits = GameBoardFixture;

TEST_F(GameBoardMovingUnits, AWalkingUnitIsDrawnOnlyAsAMovingPieceAtItsFractionalPlace) {
  const UnitRef runner = place(Player::player1, {3, 4});
  const UnitRef giant = place(Player::player1, {8, 8}, unitCard("Giant").size(2, 2));
  sees({{3, 4}, {3, 5}, {8, 8}});
  showBoard();
  // The layer exists even without walkers, but holds no pieces.
  EXPECT_TRUE(board->layer(BoardLayer::movingUnits)->findChildren<UnitArtWidget*>().empty());
  ASSERT_NE(board->largePiece(giant->instanceId), nullptr);

  animating.insert_or_assign(runner->instanceId, VisualPosition{3, 4.5});
  animating.insert_or_assign(giant->instanceId, VisualPosition{8.25, 8});
  rebuild();
  const BoardGeometry& geometry = board->boardGeometry();
  QWidget* layer = board->layer(BoardLayer::movingUnits);
  EXPECT_TRUE(layer->isVisible());
  // The layer starts inside the margin, so the places of its pieces below are worked out without
  // the 8 px.
  EXPECT_EQ(layer->pos(), QPoint(8, 8));
  EXPECT_TRUE(layer->testAttribute(Qt::WA_TransparentForMouseEvents));
  UnitArtWidget* piece = board->movingPiece(runner->instanceId);
  ASSERT_NE(piece, nullptr);
  // A step from cell to cell is the cell and its gap. At column 4.5 the piece is halfway between
  // the cells 4 and 5.
  EXPECT_EQ(piece->x(), std::lround(4.5 * (geometry.cellWidth + 1)));
  EXPECT_EQ(piece->y(), std::lround(3 * (geometry.cellHeight + 1)));
  EXPECT_TRUE(piece->flags().isMoving);
  EXPECT_EQ(cell({3, 4}).unitPiece(), nullptr);

  // The large walker: one moving piece of its whole footprint, placed by the footprint rule (a
  // 2 × 2 anchored on (8, 8) covers rows and columns 8 and 9), and none in the large-unit layer.
  EXPECT_EQ(board->largePiece(giant->instanceId), nullptr);
  UnitArtWidget* walker = board->movingPiece(giant->instanceId);
  ASSERT_NE(walker, nullptr);
  // Two cells and the gap between them: 2 × 51.33 + 1 = 103.67, rounded to 104. Row 8.25 puts the
  // top at 8.25 × 52.33 = 431.75, rounded to 432.
  EXPECT_EQ(walker->geometry(),
            QRect(std::lround(8 * (geometry.cellWidth + 1)), std::lround(8.25 * (geometry.cellHeight + 1)),
                  std::lround(2 * geometry.cellWidth + 1), std::lround(2 * geometry.cellHeight + 1)));

  // The same map again moves nothing; the end of the walk puts both back.
  rebuild();
  // The same widget is kept and not made anew for each frame of a walk.
  EXPECT_EQ(board->movingPiece(runner->instanceId), piece);
  animating.clear();
  rebuild();
  EXPECT_EQ(board->movingPiece(runner->instanceId), nullptr);
  EXPECT_NE(cell({3, 4}).unitPiece(), nullptr);
  EXPECT_NE(board->largePiece(giant->instanceId), nullptr);
}

TEST_F(GameBoardMovingUnits, AWalkFrameRepaintsOnlyAroundTheWalker) {
  const UnitRef runner = place(Player::player1, {3, 4});
  sees({{3, 4}, {3, 5}, {12, 12}});
  showBoard();
  // The walk is begun and painted before the counters exist, so they see the frames in the middle
  // of a walk alone.
  animating.insert_or_assign(runner->instanceId, VisualPosition{3, 4.125});
  rebuild();
  QApplication::processEvents();
  test::PaintEvents far(cell({12, 12}));
  test::PaintEvents near(*board->movingPiece(runner->instanceId));
  // Five frames in steps of an eighth of a cell, from column 4.25 to 4.75.
  for (int frame = 2; frame <= 6; ++frame) {
    animating.insert_or_assign(runner->instanceId, VisualPosition{3, 4 + frame / 8.0});
    rebuild();
    QApplication::processEvents();
  }
  EXPECT_GT(near.count, 0);
  // The far cell is in sight as well, so it is a fully drawn cell that has to stay untouched.
  EXPECT_EQ(far.count, 0);
}

// A walk's first and last frames repaint the walker's cells too, but never the board far from it.
TEST_F(GameBoardMovingUnits, AWalksStartAndEndRepaintNothingFarFromTheWalker) {
  const UnitRef runner = place(Player::player1, {3, 4});
  sees({{3, 4}, {3, 5}, {12, 12}});
  showBoard();
  QApplication::processEvents();
  // Unlike in the test above, the counter is in place before the walk begins, so its first and
  // last frames are counted.
  test::PaintEvents far(cell({12, 12}));
  animating.insert_or_assign(runner->instanceId, VisualPosition{3, 4.125});
  rebuild();
  QApplication::processEvents();
  ASSERT_NE(board->movingPiece(runner->instanceId), nullptr);
  animating.clear();
  rebuild();
  QApplication::processEvents();
  EXPECT_EQ(board->movingPiece(runner->instanceId), nullptr);
  EXPECT_EQ(far.count, 0);
}

using BoardCellRepaints = GameBoardFixture;

// The overlays' layer is built again at every build of the board: only the boxes of the overlays
// it shows repaint, not the cells far from them.
TEST_F(BoardCellRepaints, ABuildRepaintsTheUnitOverlaysBoxesOnly) {
  withPresentation = true;
  const UnitRef knight = place(Player::player1, {10, 6});
  sees({{10, 6}, {0, 14}});
  overlays.updateShieldOverlay(knight->instanceId, "ward", 3, 8);
  showBoard();
  // Whatever the first build has put off is run and painted now, so the counters start on a board
  // at rest.
  scheduler.runMicrotasks();
  QApplication::processEvents();
  test::PaintEvents far(cell({0, 14}));
  test::PaintEvents carrier(cell({10, 6}));
  rebuild();
  QApplication::processEvents();
  EXPECT_EQ(far.count, 0);
  // The overlay lies over the cell of its unit, so that cell is painted again with it.
  EXPECT_GT(carrier.count, 0);
}

TEST_F(BoardCellRepaints, ABuildRepaintsOnlyTheCellsWhosePictureChanged) {
  const UnitRef knight = place(Player::player1, {10, 6}, boardFighter("Knight", {"slash"}));
  sees({{10, 6}, {9, 6}, {11, 6}, {10, 5}, {10, 7}});
  match.state().phase = GamePhase::battlePhase;
  match.gameManager().turnManager->currentBattleUnit = knight;
  gameplay.selectUnit(knight);
  showBoard();
  QApplication::processEvents();
  std::optional<Position> step;
  for (const Position& at : match.gameManager().getValidMovePositions(knight))
    if (at != knight->position) step = at;
  ASSERT_TRUE(step.has_value());
  const QPoint middle = cell(*step).rect().center();
  // Taken before the counters are set up, because grabbing a widget paints it and would be
  // counted.
  const QRgb before = cell(*step).grab().toImage().pixel(middle);
  test::PaintEvents far(cell({0, 14}));
  test::PaintEvents lit(cell(*step));

  // A build with nothing changed: not even the cell that will light up later may paint.
  rebuild();
  QApplication::processEvents();
  EXPECT_EQ(far.count, 0);
  EXPECT_EQ(lit.count, 0);

  // Showing the moves lights the step and nothing far away; the step's picture is painted again.
  gameplay.toggleMoves();
  rebuild();
  QApplication::processEvents();
  EXPECT_EQ(far.count, 0);
  EXPECT_GT(lit.count, 0);
  EXPECT_EQ(cell(*step).look().highlight, boardArgb(0xFF4CAF50, 0.5));
  // The count alone would pass if the old picture were painted once more, so the pixel is compared
  // too.
  EXPECT_NE(cell(*step).grab().toImage().pixel(middle), before);
}

TEST_F(GameBoardMovingUnits, AnEnemyWalkingOutOfSightOrHiddenIsNotDrawn) {
  const UnitRef raider = place(Player::player2, {4, 4});
  sees({{4, 4}});
  showBoard();
  animating.insert_or_assign(raider->instanceId, VisualPosition{4, 4.4});  // rounds to (4, 4): in sight
  rebuild();
  EXPECT_NE(board->movingPiece(raider->instanceId), nullptr);
  animating.insert_or_assign(raider->instanceId, VisualPosition{4, 4.6});  // rounds to (4, 5): unseen
  rebuild();
  EXPECT_EQ(board->movingPiece(raider->instanceId), nullptr);
  // Column 4.2 rounds to the visible cell (4, 4) again, so the status effect alone can hide the
  // raider this time.
  animating.insert_or_assign(raider->instanceId, VisualPosition{4, 4.2});
  raider->addStatusEffect("Invisible");  // in sight but hidden from the viewer
  rebuild();
  EXPECT_EQ(board->movingPiece(raider->instanceId), nullptr);

  // A spectator watching both sides sees every walker.
  gameplay.spectatorMode = true;
  // Fields written directly, so the build below is needed. In this mode even the hidden raider is
  // drawn.
  gameplay.visionMode = SpectatorVisionMode::showAll;
  animating.insert_or_assign("nobody", VisualPosition{1, 1});  // a unit no longer on the board: skipped
  rebuild();
  EXPECT_NE(board->movingPiece(raider->instanceId), nullptr);
  EXPECT_EQ(board->movingPiece("nobody"), nullptr);
}

// --- The presentation layers --------------------------------------------------------------

using GameBoardLayers = GameBoardFixture;

TEST_F(GameBoardLayers, StacksEveryLayerInOrderAndLetsThePointerThroughToTheCells) {
  withPresentation = true;
  showBoard();
  ASSERT_NE(board->overlayLayer(), nullptr);
  ASSERT_NE(board->effectLayer(), nullptr);
  ASSERT_NE(board->hitsplatLayer(), nullptr);
  ASSERT_NE(board->socketLayer(), nullptr);
  // Qt stacks siblings in the order of this list, later ones on top, so comparing indices compares
  // heights.
  const QObjectList& order = board->surface()->children();
  // Starting from the grid means that the lowest layer, too, must lie above the cells.
  int previous = static_cast<int>(order.indexOf(board->grid()));
  for (int i = 0; i < kBoardLayerCount; ++i) {
    QWidget* layer = board->layer(static_cast<BoardLayer>(i));
    ASSERT_NE(layer, nullptr) << i;
    EXPECT_TRUE(layer->testAttribute(Qt::WA_TransparentForMouseEvents)) << i;
    const int at = static_cast<int>(order.indexOf(layer));
    EXPECT_GT(at, previous) << i;
    previous = at;
  }
  // Hitsplats are placed from the grid's corner, so their layer begins inside the margin. Effects
  // and sockets use the whole board's coordinates.
  EXPECT_EQ(board->hitsplatLayer()->geometry(), board->rect().adjusted(8, 8, -8, -8));
  EXPECT_EQ(board->effectLayer()->geometry(), board->rect());
  EXPECT_EQ(board->socketLayer()->geometry(), board->rect());

  // What the pointer meets at a cell's centre, through every layer, is that cell.
  QWidget* hit = board->childAt(board->boardGeometry().cellCentre({2, 3}).toPoint());
  while (hit != nullptr && qobject_cast<BoardCell*>(hit) == nullptr) hit = hit->parentWidget();
  // childAt() passes over widgets that let the mouse through, and the climb through the parents
  // also accepts a hit on something inside the cell.
  EXPECT_EQ(hit, &cell({2, 3}));
}

TEST_F(GameBoardLayers, HitsplatsRiseFromThirtyPerCentDownTheCellInsideTheMargin) {
  const BoardGeometry geometry = BoardGeometry::compute(15, 15, 800, 800);
  const QPointF anchor = geometry.hitsplatAnchor({2, 3});
  EXPECT_DOUBLE_EQ(anchor.x(), 3 * (geometry.cellWidth + 1) + geometry.cellWidth / 2);
  // No margin is added, as the layer itself starts 8 px in; adding it would move the splat twice.
  EXPECT_DOUBLE_EQ(anchor.y(), 2 * (geometry.cellHeight + 1) + 0.3 * geometry.cellHeight);

  withPresentation = true;
  const UnitRef struck = place(Player::player1, {2, 3});
  showBoard();
  match.gameManager().hitsplatController->showDamage(5, struck->position, struck->instanceId);
  // The controller's call is taken up by the layer as time moves on, so the clock is moved before
  // the splats are counted.
  advance(1);
  ASSERT_EQ(board->hitsplatLayer()->shown().size(), 1u);
  HitsplatWidget* splat = board->hitsplatLayer()->widgetFor(board->hitsplatLayer()->shown().begin()->first);
  ASSERT_NE(splat, nullptr);
  // The splat's target is the anchor with the overlay's fixed offset added, so both have to agree
  // for it to sit right.
  EXPECT_EQ(splat->targetPlace(), anchor + HitsplatOverlay::kPlaceOffset);
}

TEST_F(GameBoardLayers, TheOverlaysAreToldWhatTheViewerSeesAndWhichEnemiesAreHidden) {
  withPresentation = true;
  const UnitRef mine = place(Player::player1, {9, 9});
  const UnitRef seen = place(Player::player2, {6, 6});
  const UnitRef hidden = place(Player::player2, {6, 7});
  hidden->addStatusEffect("Invisible");
  // The hidden enemy's cell is in sight, so its status effect and not the fog is what conceals it.
  sees({{9, 9}, {6, 6}, {6, 7}});
  animating.insert_or_assign(mine->instanceId, VisualPosition{8.5, 9});
  showBoard();
  const UnitOverlayRendererInputs& inputs = board->overlayLayer()->inputs();
  // The layer is given all units, hidden ones included, together with the sets that say what the
  // viewer may see.
  EXPECT_EQ(inputs.units.size(), match.state().allUnits().size());
  EXPECT_EQ(inputs.viewingPlayer, Player::player1);
  ASSERT_TRUE(inputs.visiblePositions);
  EXPECT_EQ(inputs.visiblePositions->size(), 3u);
  ASSERT_TRUE(inputs.concealedUnitIds);
  // Neither the viewer's own unit nor the plain enemy is listed, just the one that is hidden.
  EXPECT_EQ(*inputs.concealedUnitIds, std::unordered_set<std::string>{hidden->instanceId});
  // The fractional place is passed on too, so that overlays can follow a walking unit.
  EXPECT_EQ(inputs.animatingPositions.at(mine->instanceId), (VisualPosition{8.5, 9}));
  EXPECT_EQ(inputs.tileToScreen(2, 3), board->boardGeometry().tileToScreen(2, 3));
  (void)seen;
}

TEST_F(GameBoardLayers, TheDrawBannerShowsOncePerNotificationAndCompletesWhenTakenAway) {
  showBoard();
  EXPECT_EQ(board->drawBanner().banner(), nullptr);
  draw = DrawVfxInfo{.vfxId = "draw_gold", .durationMs = 1500, .cardCount = 2, .sourceCardName = "Fortune"};
  rebuild();
  CardDrawNotificationOverlay* banner = board->drawBanner().banner();
  ASSERT_NE(banner, nullptr);
  EXPECT_EQ(banner->parentWidget(), board->layer(BoardLayer::drawBanner));
  // No player name was given, so the text speaks of the opponent; the check does not care whether
  // title or message does.
  EXPECT_TRUE(banner->title().contains(QStringLiteral("Opponent")) ||
              banner->message().contains(QStringLiteral("Opponent")));
  rebuild();
  EXPECT_EQ(board->drawBanner().banner(), banner);  // the same notification keeps its banner

  ++drawSerial;  // the same notice made active again: a fresh banner
  rebuild();
  // Comparing with the old pointer would prove nothing, as a new banner may take the same address.
  // The completion count on the next line shows that the first one was replaced.
  EXPECT_NE(board->drawBanner().banner(), nullptr);
  EXPECT_EQ(drawCompletions, 1);
  draw.reset();
  rebuild();
  EXPECT_EQ(board->drawBanner().banner(), nullptr);
  // Taking the notification away completes the second banner as well.
  EXPECT_EQ(drawCompletions, 2);
}

// --- The camera ---------------------------------------------------------------------------

class GameBoardCamera : public GameBoardFixture {
 protected:
  // Changes the dimensions alone and leaves the tiles as they are; the board notices at its next
  // build.
  void boardOf(int columns, int rows) {
    match.state().boardWidth = columns;
    match.state().boardHeight = rows;
  }
};

TEST_F(GameBoardCamera, AStandardBoardHasNoCameraAndALargerOneShowsStandardCellsInOne) {
  showBoard();
  EXPECT_EQ(board->camera(), nullptr);
  // Without a camera the surface that carries grid and layers hangs directly on the board.
  EXPECT_EQ(board->surface()->parentWidget(), board.get());

  boardOf(16, 15);
  rebuild();
  ASSERT_NE(board->camera(), nullptr);
  const BoardGeometry& geometry = board->boardGeometry();
  // The cells are as large as those of a 15 × 15 board in this area; the 16th column is not
  // squeezed in but reaches beyond the edge.
  EXPECT_DOUBLE_EQ(geometry.cellWidth, 770.0 / 15);
  EXPECT_DOUBLE_EQ(geometry.cellHeight, 770.0 / 15);
  EXPECT_GT(geometry.contentSize().width(), 800);
  EXPECT_EQ(board->camera()->geometry(), board->rect());
  EXPECT_EQ(board->camera()->contentSize(), geometry.contentSize());
  EXPECT_EQ(board->grid()->cells().size(), 16u * 15u);

  boardOf(15, 15);
  rebuild();
  // Going back to the standard size removes the camera and leaves a working grid, so the change
  // holds in both directions.
  EXPECT_EQ(board->camera(), nullptr);
  EXPECT_EQ(board->grid()->cells().size(), 225u);
}

TEST_F(GameBoardCamera, OpensOnTheViewersChampionOrTheMiddleCell) {
  boardOf(20, 20);
  const BoardGeometry geometry = BoardGeometry::compute(20, 20, 800, 800);
  const UnitRef champion = match.state().player1.championUnit;
  ASSERT_TRUE(champion);
  UnitRef firstChampion;
  // Without a given viewer the focus falls on the first champion in the list, so the same search
  // is made here.
  for (const UnitRef& unit : match.state().allUnits()) {
    if (!firstChampion && unit->category == UnitCategory::champion) firstChampion = unit;
  }
  EXPECT_EQ(boardCameraFocus(match.state(), std::nullopt, geometry), geometry.cellCentre(firstChampion->position));
  EXPECT_EQ(boardCameraFocus(match.state(), Player::player1, geometry), geometry.cellCentre(champion->position));
  EXPECT_EQ(boardCameraFocus(match.state(), Player::player2, geometry),
            geometry.cellCentre(match.state().player2.championUnit->position));
  // Without a champion (during the setup) the middle cell.
  std::vector<UnitRef> champions;
  // The champions are collected first and removed afterwards, so the list is not changed while it
  // is being walked.
  for (const UnitRef& unit : match.state().allUnits()) {
    if (unit->category == UnitCategory::champion) champions.push_back(unit);
  }
  for (const UnitRef& unit : champions) match.state().removeUnit(unit);
  // 20 / 2 = 10 in both directions. With an even count no cell is exactly central, and this is the
  // one just past the middle.
  EXPECT_EQ(boardCameraFocus(match.state(), Player::player1, geometry), geometry.cellCentre({10, 10}));
}

TEST_F(GameBoardCamera, TapsThroughTheCameraReachTheCellsAndADragDoesNot) {
  boardOf(20, 20);
  showBoard();
  ASSERT_NE(board->camera(), nullptr);
  // The camera shows the board inside a graphics view, so events go to the view's viewport and
  // have to find their way to the cell from there.
  QWidget* area = board->camera()->findChild<QGraphicsView*>(QStringLiteral("boardCameraSurface"))->viewport();
  const Position target{10, 9};
  // The camera scrolls and zooms, so a place on the board must be turned into one on the viewport
  // before clicking.
  const QPoint at = board->camera()->contentToViewport(board->boardGeometry().cellCentre(target)).toPoint();
  QTest::mouseClick(area, Qt::LeftButton, {}, at);
  ASSERT_EQ(taps.size(), 1u);
  EXPECT_EQ(taps.back().first, target);
  QMouseEvent hover(QEvent::MouseMove, QPointF(at), area->mapToGlobal(QPointF(at)), Qt::NoButton, Qt::NoButton,
                    Qt::NoModifier);
  QApplication::sendEvent(area, &hover);
  EXPECT_EQ(gameplay.hoveredPosition, target);  // hovering reaches the cells too

  const QPointF before = board->camera()->offset();
  QTest::mousePress(area, Qt::LeftButton, {}, at);
  // The move is built by hand with the left button held, which is what makes it a drag; the hover
  // above has no button.
  QMouseEvent move(QEvent::MouseMove, QPointF(at - QPoint(40, 0)), area->mapToGlobal(QPointF(at - QPoint(40, 0))),
                   Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(area, &move);
  QTest::mouseRelease(area, Qt::LeftButton, {}, at - QPoint(40, 0));
  // The release ends 40 px from the press and must not count as a tap. The changed offset shows
  // that the drag went to the camera instead.
  EXPECT_EQ(taps.size(), 1u);
  EXPECT_NE(board->camera()->offset(), before);
}

TEST_F(GameBoardCamera, TheFollowCamLineIsPrintedOncePerBoardDimension) {
  // The last dimension logged is kept by the class and shared by all boards. Without this reset a
  // 20 × 20 board from an earlier test would keep the line from being printed.
  GameBoardWidget::_resetFollowCamLog();
  log::ScopedCapture capture;
  boardOf(20, 20);
  showBoard();
  // Neither these builds nor the resize change the board's dimension, so the line must not appear
  // again.
  for (int i = 0; i < 10; ++i) rebuild();
  board->resize(900, 800);
  QApplication::processEvents();
  int printed = 0;
  for (const std::string& line : capture.texts()) printed += line.starts_with("[GameBoard] follow-cam engaged") ? 1 : 0;
  EXPECT_EQ(printed, 1);
  // The printed figures are rounded: 770 / 15 = 51.33 gives 51, and 20 cells with 19 gaps and the
  // margins make 1061.67, so 1062. The viewport is the one of the first build, before the resize.
  EXPECT_TRUE(
      capture.contains("[GameBoard] follow-cam engaged: 20x20 board @ PvP-standard tile 51x51px (scroll to "
                       "zoom), content=1062x1062, viewport=800x800"));
  EXPECT_EQ(GameBoardWidget::lastFollowCamDimension(), 20);
}

}  // namespace
}  // namespace zv
