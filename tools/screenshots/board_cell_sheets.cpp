/*
 * Stages four moments of a match and shows the board of each on a titled page. A scene carries its
 * BoardMoment; when the scene is built, BoardCellScene starts a match, brings it to the moment's
 * phase and turn, lets the arrange step place units and set the selection, and only then creates
 * the board widget. The page owns the match, the selection state and the acting unit, and hands
 * the last two to the board at each rebuild. Selection changes made before the board exists are
 * picked up by the first build.
 */
#include "board_cell_sheets.h"

#include <QVBoxLayout>

#include <functional>
#include <memory>
#include <string>
#include <utility>

#include "core/async/wait.h"
#include "game/game_state.h"
#include "game/match_view/match_gameplay_state.h"
#include "game/orchestration/summon_executor.h"
#include "game/orchestration/turn_manager.h"
#include "screens/match/widgets/game_board_widget.h"
#include "services/tile_art_manager.h"
#include "support/match_screen_stand_in.h"

namespace zv::screenshots {

namespace {

// Shared by the four matches of this sheet, so changing it can alter all the pictures at once, not
// just one.
constexpr std::uint64_t kBoardCellSheetsSeed = 23;

// A moment of a match: its phase and turn, and what stands on the board and is selected then.
struct BoardMoment {
  QString title;
  QString subtitle;
  GamePhase phase = GamePhase::mainPhase;
  int turn = 1;
  // Runs after the phase and turn are set and before the board widget exists. What it writes to
  // battleUnit is later handed to the board as the acting unit; a moment without one leaves it
  // untouched. May be empty, in which case the match stays as it started.
  std::function<void(test::ScreenMatch&, MatchGameplayState&, UnitRef& battleUnit)> arrange;
};

// Positions are row first, then column: {9, 7} is row 9, column 7, both counted from 0.
UnitRef placeShipped(test::ScreenMatch& match, std::string_view card, Player owner, Position at) {
  return match.placeUnit(shippedCard(card), owner, at);
}

// The page: the board of a match at one moment, as large as the page leaves it below the title,
// rebuilt whenever the selection changes as the match screen rebuilds it.
class BoardCellScene final : public SheetPage {
 public:
  // The moment is read here and not kept, so what arrange needs later must live in the match, the
  // selection state or the battle unit.
  BoardCellScene(SceneContext& scene, const BoardMoment& moment)
      : SheetPage(moment.title, moment.subtitle, scene.size),
        _match(scene.scheduler, kBoardCellSheetsSeed,
               test::ScreenMatch::sides("Alice", "Mordecai", shippedCard("hero_king_hearts"),
                                        shippedCard("hero_king_hearts"),
                                        {shippedCard("unit_white_001"), shippedCard("unit_black_033")})),
        _gameplay(
            _match.gameManager(), [this] { rebuild(); }, false) {
    // Tile art is made ready before the first build, so that the board does not have to be drawn
    // without it.
    runToCompletion(scene.scheduler, TileArtManager::instance().initialize());
    _match.toPhase(moment.phase, moment.turn);
    // A selection change in here already calls rebuild, which returns at once because the board is
    // still null.
    if (moment.arrange) moment.arrange(_match, _gameplay, _battleUnit);
    // The board is square and takes its side from the page's height alone: with 1000 of height and
    // px(170) giving 170, it is 830 wide and high.
    const int side = scene.size.height() - px(170);
    _board = new GameBoardWidget(scene.frames, this);
    _board->setFixedSize(side, side);
    body()->addWidget(_board, 0, Qt::AlignHCenter);
    body()->addStretch(1);
    // Needed even if nothing changes afterwards: notices sent during arrange were dropped, so this
    // is the build that first shows the arranged match.
    rebuild();
  }

 private:
  // Passes the whole state afresh each time instead of patching the board. The selection state is
  // lent by pointer and stays the page's own, so the board sees later changes to it too.
  void rebuild() {
    if (_board == nullptr) return;
    GameBoardInputs inputs;
    inputs.gameplayState = &_gameplay;
    inputs.currentBattleUnit = _battleUnit;
    _board->build(std::move(inputs));
  }

  // Declared before the selection state because that is constructed from this match's game
  // manager; members are built in the order of declaration.
  test::ScreenMatch _match;
  MatchGameplayState _gameplay;
  UnitRef _battleUnit;
  // Null until the constructor has arranged the match; rebuild relies on this to tell that there
  // is nothing to build yet. Once made, the widget belongs to the page as its Qt parent.
  GameBoardWidget* _board = nullptr;
};

// The moment moves into the builder, so the scene can be built long after the list was made, and
// each build gets a page and a match of its own.
Scene boardCellScene(std::string name, BoardMoment moment) {
  return Scene{std::move(name),
               [moment = std::move(moment)](SceneContext& scene) -> std::unique_ptr<QWidget> {
                 return std::make_unique<BoardCellScene>(scene, moment);
               },
               1200};
}

}  // namespace

std::vector<Scene> boardCellScenes() {
  std::vector<Scene> scenes;
  scenes.push_back(boardCellScene(
      "board_cells_battle",
      BoardMoment{
          .title = QStringLiteral("Board: a battle turn"),
          .subtitle = QStringLiteral("The acting unit in amber with its cyan border and selection yellow, its move "
                                     "cells green, the pointer's cell white; units that can still act glow green."),
          .phase = GamePhase::battlePhase,
          .turn = 2,
          .arrange = [](test::ScreenMatch& match, MatchGameplayState& gameplay, UnitRef& battleUnit) {
            const UnitRef knight = placeShipped(match, "unit_white_001", Player::player1, {9, 7});
            placeShipped(match, "unit_white_002", Player::player1, {10, 4});
            placeShipped(match, "unit_white_007", Player::player1, {10, 10});
            placeShipped(match, "unit_black_033", Player::player2, {6, 7});
            placeShipped(match, "unit_black_009", Player::player2, {5, 10});
            // Comes after the last placement, so that sight is worked out from where all the units
            // finally stand.
            match.state().calculateVision(Player::player1);
            // The acting unit has to be named in three places: the turn manager, the reference the
            // page passes to the board, and the selection state. If they differed, the parts of
            // the picture could disagree on whose turn it is.
            match.gameManager().turnManager->currentBattleUnit = knight;
            battleUnit = knight;
            gameplay.battleTurnUnit = knight;
            // Selecting comes before toggling the moves, as the move cells wanted are the
            // knight's.
            gameplay.selectUnit(knight);
            gameplay.toggleMoves();
            // One row up and one column left of the knight at {9, 7}, so the pointer's cell lies
            // right beside it.
            gameplay.setHoveredPosition(Position{8, 6});
          }}));
  scenes.push_back(boardCellScene(
      "board_cells_fog_moon",
      BoardMoment{.title = QStringLiteral("Board: fog in the Moon"),
                  .subtitle = QStringLiteral("Cells out of sight under the veil, the enemy's castle as last seen "
                                             "under its shade, the Moon's tint on what is seen, a stealthed unit "
                                             "faint in a bush."),
                  .phase = GamePhase::mainPhase,
                  .turn = 4,
                  .arrange = [](test::ScreenMatch& match, MatchGameplayState&, UnitRef&) {
                    const UnitRef scout = placeShipped(match, "unit_white_002", Player::player1, {9, 2});
                    if (scout) scout->addStatusEffect("Stealthed");
                    placeShipped(match, "unit_white_001", Player::player1, {8, 6});
                    placeShipped(match, "unit_white_007", Player::player1, {9, 11});
                    placeShipped(match, "unit_black_033", Player::player2, {5, 11});
                    placeShipped(match, "unit_black_009", Player::player2, {6, 6});
                    // Both sides know where the other's castle and champion stood when the match began.
                    match.state().seedLastKnownBuildings();
                    // Last, once the units are placed and the remembered buildings are seeded, so
                    // the fog matches the final positions.
                    match.state().calculateVision(Player::player1);
                  }}));
  scenes.push_back(boardCellScene(
      "board_cells_summon",
      BoardMoment{.title = QStringLiteral("Board: placing a summon"),
                  .subtitle = QStringLiteral(
                      "An Abyssal Drake, two cells by two, waits for its place: the cyan cells are those "
                      "its footprint may cover, the white ones the footprint under the "
                      "pointer."),
                  .phase = GamePhase::mainPhase,
                  .turn = 3,
                  .arrange = [](test::ScreenMatch& match, MatchGameplayState& gameplay, UnitRef&) {
                    placeShipped(match, "unit_white_001", Player::player1, {11, 4});
                    placeShipped(match, "unit_white_007", Player::player1, {10, 10});
                    match.state().calculateVision(Player::player1);
                    gameplay.deploymentCard = shippedCard("unit_black_038");
                    // The card must be set first, since it is dereferenced here. The positions
                    // come from the match's own summon executor, so the marked cells follow its
                    // placement rules and the units placed above.
                    gameplay.deploymentPositions = match.gameManager().summonExecutor->getValidPlacementPositions(
                        *gameplay.deploymentCard, Player::player1);
                    gameplay.awaitingPlacement = true;
                    gameplay.setHoveredPosition(Position{13, 8});
                  }}));
  scenes.push_back(boardCellScene(
      "board_cells_tribute",
      BoardMoment{.title = QStringLiteral("Board: choosing tributes"),
                  .subtitle = QStringLiteral("Units that may be given as a tribute in light red, the one chosen in "
                                             "deep red."),
                  .phase = GamePhase::mainPhase,
                  .turn = 5,
                  .arrange = [](test::ScreenMatch& match, MatchGameplayState& gameplay, UnitRef&) {
                    const UnitRef first = placeShipped(match, "unit_white_001", Player::player1, {11, 4});
                    const UnitRef second = placeShipped(match, "unit_white_002", Player::player1, {10, 7});
                    const UnitRef third = placeShipped(match, "unit_white_007", Player::player1, {11, 10});
                    placeShipped(match, "unit_black_033", Player::player2, {8, 8});
                    match.state().calculateVision(Player::player1);
                    // The selection must be started before a unit can be toggled in it. With three
                    // candidates and one toggled, two keep the candidate colour; the enemy at {8,
                    // 8} is not offered.
                    gameplay.startTributeSelection(shippedCard("unit_black_038"), {first, second, third}, 2);
                    gameplay.toggleTributeSelection(second);
                  }}));
  return scenes;
}

}  // namespace zv::screenshots
