#include "match_screen_sheets.h"

#include <QVBoxLayout>

#include <functional>
#include <memory>
#include <string>
#include <utility>

#include "core/async/wait.h"
#include "game/game_state.h"
#include "game/match_view/match_gameplay_state.h"
#include "screens/match/widgets/game_board_widget.h"
#include "screens/match/widgets/unified_game_screen_body.h"
#include "services/tile_art_manager.h"
#include "support/match_screen_stand_in.h"

namespace zv::screenshots {

namespace {

// Held constant so that repeated runs start the match from the same random sequence.
constexpr std::uint64_t kSeed = 17;

// Where the scene puts its match: the moment's phase and turn, the units on the board and what
// the controller shows then.
struct Moment {
  GamePhase phase = GamePhase::mainPhase;
  int turn = 1;
  // May be empty, as in the mulligan and tutorial scenes, so the constructor tests it before the
  // call. It runs once the match has reached phase and turn.
  std::function<void(test::ScreenMatch&)> arrange;
  MatchScreenBodyOptions options;
};

// A match brought to one moment, with the screen body over it filling the page.
class MatchScene final : public QWidget, public SceneActor {
 public:
  // Members initialise in declaration order, so _match has to stay declared before _gameplay,
  // which takes its game manager here.
  MatchScene(SceneContext& scene, const Moment& moment)
      : _match(scene.scheduler, kSeed,
               test::ScreenMatch::sides("Alice", "Mordecai", shippedCard("hero_king_hearts"),
                                        shippedCard("hero_king_hearts"),
                                        {shippedCard("unit_white_001"), shippedCard("unit_black_033")})),
        _moment(moment),
        _gameplay(
            _match.gameManager(), [this] { _match.notify(); }, false) {
    setObjectName(QStringLiteral("matchScene"));
    resize(scene.size);
    // Initialisation is asynchronous. It is driven to its end here so that the board built below
    // finds the manager ready.
    runToCompletion(scene.scheduler, TileArtManager::instance().initialize());
    _match.toPhase(moment.phase, moment.turn);
    if (moment.arrange) moment.arrange(_match);
    // Worked out after arrange, so that units it has just placed count towards what player1 sees.
    _match.state().calculateVision(Player::player1);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    _body = new UnifiedGameScreenBody(_match, scene.frames, scene.settings, {}, moment.options, this);
    layout->addWidget(_body);
    // The board in its region, built again at every notification as the screen builds it.
    _board = new GameBoardWidget(scene.frames);
    _body->setRegionContent(MatchRegion::gameBoard, _board);
    // The board is the context object of the connection, so Qt drops the connection when the board
    // is destroyed.
    connect(_body, &UnifiedGameScreenBody::controllerChanged, _board, [this] { buildBoard(); });
    // No notification has come yet, so the first build is made directly.
    buildBoard();
  }
  // The body has to go while _match and _gameplay still exist. Left to the QWidget destructor as
  // an ordinary child, it would be deleted only after the members of this class were gone.
  ~MatchScene() override { delete _body; }

  // The constructor built the board before the page had its layout; this notification builds it
  // again afterwards.
  void onLaidOut(SceneContext&) override { _match.notify(); }

 private:
  void buildBoard() {
    GameBoardInputs inputs;
    // A plain pointer to the scene's own member: each rebuild reads the same gameplay state, and
    // _gameplay has to outlive the board's use of it.
    inputs.gameplayState = &_gameplay;
    _board->build(std::move(inputs));
  }

  test::ScreenMatch _match;
  Moment _moment;
  MatchGameplayState _gameplay;
  UnifiedGameScreenBody* _body = nullptr;
  GameBoardWidget* _board = nullptr;
};

// The factory keeps its own copy of the moment and passes it on as const, so each call builds a
// fresh scene from the same starting point. Most scenes keep the default of 200 ms; the Moon glow
// and the tutorial pass 750 and 1400.
Scene matchScene(std::string name, Moment moment, std::int64_t atMs = 200) {
  return Scene{std::move(name),
               [moment = std::move(moment)](SceneContext& scene) -> std::unique_ptr<QWidget> {
                 return std::make_unique<MatchScene>(scene, moment);
               },
               atMs};
}

UnitRef placeNamed(test::ScreenMatch& match, std::string_view card, Player owner, Position at) {
  return match.placeUnit(shippedCard(card), owner, at);
}

}  // namespace

std::vector<Scene> matchScreenScenes() {
  std::vector<Scene> scenes;
  scenes.push_back(matchScene("match_mulligan", Moment{.phase = GamePhase::mulligan}));
  scenes.push_back(
      matchScene("match_main_unit_moves", Moment{.phase = GamePhase::mainPhase,
                                                 .turn = 2,
                                                 .arrange =
                                                     [](test::ScreenMatch& match) {
                                                       placeNamed(match, "unit_white_001", Player::player1, {10, 6});
                                                       // No tap is played out. The facts are set by hand,
                                                       // and the unit above is placed so that the board has
                                                       // one of player1's to go with them.
                                                       match.facts.hasSelectedUnit = true;
                                                       match.facts.showingMoves = true;
                                                     },
                                                 .options = {}}));
  scenes.push_back(
      matchScene("match_spell_aimed", Moment{.phase = GamePhase::mainPhase,
                                             .turn = 3,
                                             .arrange =
                                                 [](test::ScreenMatch& match) {
                                                   placeNamed(match, "unit_black_033", Player::player2, {5, 7});
                                                   match.facts.hasSelectedCard = true;
                                                   match.facts.hasSpellTargetCard = true;
                                                 },
                                             .options = {}}));
  scenes.push_back(
      matchScene("match_battle_popup", Moment{.phase = GamePhase::battlePhase,
                                              .turn = 4,
                                              .arrange =
                                                  [](test::ScreenMatch& match) {
                                                    placeNamed(match, "unit_white_001", Player::player1, {8, 7});
                                                    placeNamed(match, "unit_black_033", Player::player2, {6, 7});
                                                    // The popup's conditions are stated as facts too; no
                                                    // battle turn is run by the engine.
                                                    match.facts.hasCurrentBattleUnit = true;
                                                    match.facts.hasSelectedUnit = true;
                                                    match.facts.hasSelectedElementRect = true;
                                                  },
                                              .options = {}}));
  scenes.push_back(matchScene("match_result_banner",
                              Moment{.phase = GamePhase::gameOver,
                                     .turn = 9,
                                     .arrange = [](test::ScreenMatch& match) { match.facts.winnerName = "Alice"; },
                                     .options = {}}));
  scenes.push_back(
      matchScene("match_moon_shift_glow",
                 Moment{.phase = GamePhase::drawPhase,
                        .turn = 4,
                        .arrange = [](test::ScreenMatch& match) { match.facts.showingZephynShift = false; },
                        .options = {}},
                 750));
  // The highlight reaches the body through its options and not through the match, so this scene
  // needs no arrange.
  MatchScreenBodyOptions tutorial;
  tutorial.tutorialHighlightTarget = "handArea";
  scenes.push_back(matchScene("match_tutorial_hand",
                              Moment{.phase = GamePhase::mainPhase, .turn = 1, .arrange = {}, .options = tutorial},
                              1400));
  return scenes;
}

}  // namespace zv::screenshots
