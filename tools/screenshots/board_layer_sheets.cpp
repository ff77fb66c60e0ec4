/*
 * Shows the board with its overlays, moving units and camera, in two scenes taken from staged
 * matches. BoardLayerScene sets the phase, enlarges the board if the moment asks for it, arranges
 * the units, works out sight and builds the board widget. Once the page is laid out it builds
 * again and runs the moment's last step, which the numbers depend on because their layer shows
 * only what comes later. The overlay controller belongs to the page, while the number and popup
 * controllers are borrowed from the match.
 */
#include "board_layer_sheets.h"

#include <QVBoxLayout>

#include <functional>
#include <memory>
#include <string>
#include <utility>

#include "core/async/wait.h"
#include "game/game_state.h"
#include "game/hitsplat/hitsplat_controller.h"
#include "game/match_view/match_gameplay_state.h"
#include "game/orchestration/game_manager.h"
#include "screens/match/widgets/board_camera_viewport.h"
#include "screens/match/widgets/game_board_widget.h"
#include "services/tile_art_manager.h"
#include "support/match_screen_stand_in.h"
#include "vfx/unit_overlay_controller.h"

namespace zv::screenshots {

namespace {

// Both matches of this sheet start from this seed, so a change can alter both pictures.
constexpr std::uint64_t kBoardLayerSheetsSeed = 31;

struct BoardLayerMoment {
  QString title;
  QString subtitle;
  // Cells along each edge of the square board. A value other than the match's own makes the page
  // resize the board before arrange runs.
  int side = 15;
  std::function<void(test::ScreenMatch&, MatchGameplayState&, UnitOverlayController&, AnimatingPositions&)> arrange;
  // Runs once the board is on screen (the hitsplat layer shows only what comes after).
  std::function<void(test::ScreenMatch&)> onShown;
};

UnitRef boardLayerPlace(test::ScreenMatch& match, std::string_view card, Player owner, Position at) {
  return match.placeUnit(shippedCard(card), owner, at);
}

// The page: a match's board with every layer, as large as the page leaves it below the title,
// rebuilt at every change of the selection as the match screen rebuilds it.
class BoardLayerScene final : public SheetPage, public SceneActor {
 public:
  // Keeps a copy of the moment, because onShown is needed after the constructor has returned.
  BoardLayerScene(SceneContext& scene, const BoardLayerMoment& moment)
      : SheetPage(moment.title, moment.subtitle, scene.size),
        _match(scene.scheduler, kBoardLayerSheetsSeed,
               test::ScreenMatch::sides("Alice", "Mordecai", shippedCard("hero_king_hearts"),
                                        shippedCard("hero_queen_clubs"),
                                        {shippedCard("unit_white_001"), shippedCard("unit_black_033")})),
        _gameplay(
            _match.gameManager(), [this] { rebuild(); }, false),
        _overlays(scene.scheduler),
        _moment(moment) {
    runToCompletion(scene.scheduler, TileArtManager::instance().initialize());
    _match.toPhase(GamePhase::battlePhase, 2);
    GameState& state = _match.state();
    // Must come before arrange, which may place units outside the standard board: the camera scene
    // uses row 16 and column 16, past the last index 14 of a board 15 wide.
    if (moment.side != state.boardWidth) {
      state.boardWidth = moment.side;
      state.boardHeight = moment.side;
      for (int row = 0; row < moment.side; ++row) {
        for (int col = 0; col < moment.side; ++col) {
          const Position at{row, col};
          // Fills in grass only where there is no tile yet, so the ground the match set up stays.
          // Going from a full 15 × 15 to 20 × 20 adds 400 - 225 = 175 tiles. Nothing is removed,
          // so a smaller side would leave tiles outside the edges.
          if (!state.tiles.contains(at)) state.tiles.insert_or_assign(at, Tile(at, TileType::grass));
        }
      }
    }
    if (moment.arrange) moment.arrange(_match, _gameplay, _overlays, _animating);
    // Done here for both scenes, after the board has its size and the units their places, so that
    // arrange steps need not do it.
    state.calculateVision(Player::player1);
    const int side = scene.size.height() - px(170);
    _board = new GameBoardWidget(scene.frames, this);
    _board->setFixedSize(side, side);
    body()->addWidget(_board, 0, Qt::AlignHCenter);
    body()->addStretch(1);
    rebuild();
  }

  // Builds again now that the widgets have their final sizes. A board may have no camera, hence
  // the test before its scroll bars are used. onShown comes last, when the number layer is there
  // to receive what it sends.
  void onLaidOut(SceneContext&) override {
    rebuild();
    if (BoardCameraViewport* camera = _board->camera()) {
      markAsOverlay(camera->horizontalBar());
      markAsOverlay(camera->verticalBar());
    }
    if (_moment.onShown) _moment.onShown(_match);
  }

 private:
  void rebuild() {
    if (_board == nullptr) return;
    GameBoardInputs inputs;
    inputs.gameplayState = &_gameplay;
    inputs.animatingPositions = _animating;
    // Borrowed from the match's game manager, which keeps ownership; the match is a member of the
    // page and so outlasts each build.
    inputs.hitsplatController = _match.gameManager().hitsplatController.get();
    inputs.socketNotificationController = _match.gameManager().socketNotificationController.get();
    inputs.unitOverlayController = &_overlays;
    _board->build(std::move(inputs));
  }

  // Must stay ahead of the selection state, which is constructed from this match's game manager.
  test::ScreenMatch _match;
  MatchGameplayState _gameplay;
  UnitOverlayController _overlays;
  AnimatingPositions _animating;
  BoardLayerMoment _moment;
  GameBoardWidget* _board = nullptr;
};

// The builder holds the moment by value and copies it into each page, so that one scene can be
// built more than once.
Scene boardLayerScene(std::string name, BoardLayerMoment moment) {
  return Scene{std::move(name),
               [moment = std::move(moment)](SceneContext& scene) -> std::unique_ptr<QWidget> {
                 return std::make_unique<BoardLayerScene>(scene, moment);
               },
               700};
}

}  // namespace

std::vector<Scene> boardLayerScenes() {
  std::vector<Scene> scenes;
  scenes.push_back(boardLayerScene(
      "board_layers_camera",
      BoardLayerMoment{
          .title = QStringLiteral("Board: a 20 × 20 board in the camera"),
          .subtitle = QStringLiteral("Cells of the standard board's size, the view opened on Alice's champion; the "
                                     "thin bars show which part is in view. Wheel zooms, drag and W/A/S/D pan."),
          .side = 20,
          .arrange =
              [](test::ScreenMatch& match, MatchGameplayState&, UnitOverlayController&, AnimatingPositions&) {
                boardLayerPlace(match, "unit_white_001", Player::player1, {11, 6});
                boardLayerPlace(match, "unit_white_007", Player::player1, {10, 9});
                // This unit and the enemy in column 16 stand where only the enlarged board has
                // cells, so there is something to see outside the opening view.
                boardLayerPlace(match, "unit_black_038", Player::player1, {16, 12});
                boardLayerPlace(match, "unit_black_033", Player::player2, {8, 8});
                boardLayerPlace(match, "unit_black_009", Player::player2, {4, 16});
              },
          .onShown = {}}));
  scenes.push_back(boardLayerScene(
      "board_layers_moving",
      BoardLayerMoment{
          .title = QStringLiteral("Board: walking and large units"),
          .subtitle = QStringLiteral("A knight halfway between two cells, the selected drake glowing over its four "
                                     "cells, an enemy drake drawn whole because one of its cells is in sight; "
                                     "overlays and a hitsplat over them."),
          .side = 15,
          .arrange =
              [](test::ScreenMatch& match, MatchGameplayState& gameplay, UnitOverlayController& overlays,
                 AnimatingPositions& animating) {
                const UnitRef knight = boardLayerPlace(match, "unit_white_001", Player::player1, {10, 5});
                const UnitRef drake = boardLayerPlace(match, "unit_black_038", Player::player1, {10, 9});
                const UnitRef enemy = boardLayerPlace(match, "unit_black_038", Player::player2, {4, 7});
                boardLayerPlace(match, "unit_black_033", Player::player2, {7, 4});
                // Changes only where the knight is drawn. In the match it still stands at {10, 5},
                // so sight and rules go by that cell.
                if (knight) animating.insert_or_assign(knight->instanceId, VisualPosition{9, 5.5});
                // Placing may give no unit, so the overlays and the selection are tied to the ones
                // that were really placed.
                if (drake) {
                  overlays.updateBuffOverlay(drake->instanceId, "power", "physical", 2, 5, "buff_power");
                  gameplay.selectUnit(drake);
                }
                if (enemy) overlays.updateShieldOverlay(enemy->instanceId, "ward", 4, 8);
                if (knight)
                  overlays.updateDebuffOverlay(knight->instanceId, "poison", "poison", 1, 3, true, "debuff_poison");
              },
          .onShown =
              [](test::ScreenMatch& match) {
                for (const UnitRef& unit : match.state().allUnits()) {
                  // Picks the small enemy at {7, 4}: the width rules out the enemy drake, and the
                  // category rules out champions and buildings.
                  if (unit->owner == Player::player2 && unit->width == 1 && unit->category == UnitCategory::unit)
                    match.gameManager().hitsplatController->showDamage(6, unit->position, unit->instanceId);
                }
              }}));
  return scenes;
}

}  // namespace zv::screenshots
