/*
 * Builds the pictures of the scenario browser and of the scenario host, each as a named scene
 * whose factory makes a page holding the real screen. The page's constructor creates the screen,
 * and the renderer calls onLaidOut once the page has its size. There the scene brings the screen
 * to its moment, moving the virtual clock in small steps and letting Qt handle its events after
 * each one. One fixed seed feeds the random sources, so that a picture comes out the same from run
 * to run.
 */
#include "scenario_sheets.h"

#include <QApplication>
#include <QCoreApplication>
#include <QLineEdit>
#include <QVBoxLayout>

#include <iostream>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>

#include "core/async/wait.h"
#include "game/game_state.h"
#include "game/unified/unified_game_controller.h"
#include "navigation/screen_context.h"
#include "scenarios/definitions/scenario_definitions.h"
#include "screens/match/scenario_browser_views.h"
#include "screens/match/scenario_gameplay_screen.h"
#include "screens/match/scenario_test_screen.h"
#include "services/tile_art_manager.h"
#include "vfx/player_portrait_vfx_controller.h"
#include "widgets/dialogs/message_dialog.h"

namespace zv::screenshots {

namespace {

constexpr std::uint64_t kScenarioSeed = 17;
constexpr std::string_view kPlayedScenario = "item_equip_basic";

// What the browser shows in the picture.
enum class BrowserMoment { all, filtered, nothingFound, help };

// The browser over the shipped library, its battle files read, on the scene's clock.
class ScenarioBrowserScene final : public QWidget, public SceneActor {
 public:
  ScenarioBrowserScene(SceneContext& scene, BrowserMoment moment)
      : _context{scene.scheduler, scene.frames, scene.settings, shippedTexts(), fixedRandom(kScenarioSeed)},
        _moment(moment) {
    setObjectName(QStringLiteral("scenarioBrowserScene"));
    resize(scene.size);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    _screen = new ScenarioTestScreen(_context, {}, this);
    layout->addWidget(_screen);
  }

  // The first settle gives the screen time to finish what it starts on the clock before anything
  // is chosen; the second lets the result of the choice appear.
  void onLaidOut(SceneContext& scene) override {
    settle(scene, 300);
    switch (_moment) {
      case BrowserMoment::all:
        break;
      case BrowserMoment::filtered:
        // Category, tag and query are set together, so the picture shows the three kinds of filter
        // in force at once.
        _screen->chooseCategory(std::string("Multi-Attack"));
        _screen->toggleTag(ScenarioTag::battlePhase);
        _screen->setQuery(QStringLiteral("manifest"));
        break;
      case BrowserMoment::nothingFound:
        _screen->toggleTag(ScenarioTag::hasSockets);
        _screen->setQuery(QStringLiteral("no such scenario"));
        break;
      case BrowserMoment::help:
        // The dialog lies over the browser, so without the mark the layout check could report it
        // as overlapping what is below.
        if (MessageDialog* dialog = _screen->openHelp()) markAsOverlay(dialog);
        break;
    }
    settle(scene, 200);
    QCoreApplication::sendPostedEvents();
  }

 private:
  // Steps of 50 ms let Qt paint and lay out between timers instead of after all of them. Time is
  // rounded up to whole steps: 300 takes six, 120 would take three and pass 150.
  static void settle(SceneContext& scene, std::int64_t ms) {
    for (std::int64_t passed = 0; passed < ms; passed += 50) {
      scene.scheduler.advanceBy(50);
      QApplication::processEvents();
    }
  }

  ScreenContext _context;
  BrowserMoment _moment;
  ScenarioTestScreen* _screen = nullptr;
};

// What the host's match is brought to before the picture.
enum class ScenarioMoment { playing, tribute, completed, failed, error };

// The scenario host over the shipped cards on the scene's clock.
class ScenarioHostScene final : public QWidget, public SceneActor {
 public:
  ScenarioHostScene(SceneContext& scene, ScenarioMoment moment)
      : _context{scene.scheduler, scene.frames, scene.settings, shippedTexts(), fixedRandom(kScenarioSeed)},
        _moment(moment) {
    setObjectName(QStringLiteral("scenarioHostScene"));
    resize(scene.size);
    // Driven to its end on the scene's own scheduler, since nothing else moves that clock while
    // the constructor runs.
    runToCompletion(scene.scheduler, TileArtManager::instance().initialize());
    // The instance is shared by the process, so one left by an earlier scene is dropped before
    // this scene's scheduler is given to it.
    PlayerPortraitVfxController::resetInstance();
    PlayerPortraitVfxController::configureInstance(scene.scheduler);
    ScenarioRef scenario = ScenarioLibrary::getById(kPlayedScenario);
    if (scenario == nullptr) {
      std::cerr << "no built-in scenario " << kPlayedScenario << "\n";
      std::exit(1);
    }
    ScenarioGameplaySources sources;
    // This lambda is a coroutine, and its captures live in the lambda object, not in the
    // coroutine's frame, so the stored function must outlive the task it starts.
    sources.cardPool = [moment]() -> Task<std::vector<CardRef>> {
      if (moment == ScenarioMoment::error) throw std::runtime_error("no card named item_iron_sword in the catalogue");
      co_return shippedCardPool();
    };
    // The seed is set before the screen receives the controller, so no random draw of the match
    // can come ahead of it.
    sources.makeController = [&scene](GameModeConfig config) {
      auto controller = std::make_shared<UnifiedGameController>(std::move(config), scene.scheduler);
      controller->randomSeed = kScenarioSeed;
      return controller;
    };
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    _screen = new ScenarioGameplayScreen(_context, std::move(scenario), std::move(sources), this);
    layout->addWidget(_screen);
  }
  ~ScenarioHostScene() override {
    // Deleted by hand while _context still exists: Qt would delete the child only in the QWidget
    // destructor, after this class's members are gone. The portrait controller is reset after the
    // screen that may use it.
    delete _screen;
    PlayerPortraitVfxController::resetInstance();
  }

  void onLaidOut(SceneContext& scene) override {
    settle(scene, UnifiedGameController::kPreBattleIntroMs + 1500);
    // A scenario that failed to start has no match to arrange, and the lines below dereference the
    // controller.
    if (_moment == ScenarioMoment::error) return;
    for (QWidget* button : findChildren<QWidget*>(QStringLiteral("uiSettingsButton"))) markAsOverlay(button);
    UnifiedGameController& controller = *_screen->controller();
    GameState& match = *controller.gameManager->gameState;
    switch (_moment) {
      case ScenarioMoment::playing:
      case ScenarioMoment::error:
        break;
      case ScenarioMoment::tribute:
        startTribute(controller);
        break;
      case ScenarioMoment::completed:
      case ScenarioMoment::failed:
        // No blow is struck: a champion's hp is set to 0, player2's for a completed scenario and
        // player1's for a failed one, and the end of the game is then handled by a direct call.
        controller.turnCount = 4;
        (_moment == ScenarioMoment::completed ? match.player2 : match.player1).championUnit->hp = 0;
        controller.handleGameOver();
        break;
    }
    settle(scene, 600);
  }

 private:
  static void settle(SceneContext& scene, std::int64_t ms) {
    for (std::int64_t passed = 0; passed < ms; passed += 100) {
      scene.scheduler.advanceBy(100);
      QApplication::processEvents();
    }
  }

  // A unit card with a tribute of two waiting for its second sacrifice, among three of the human's
  // units in front of their champion.
  static void startTribute(UnifiedGameController& controller) {
    GameState& match = *controller.gameManager->gameState;
    std::vector<UnitRef> candidates;
    // Four cells are offered for three units, so one may be taken. With (10, 6) occupied, the
    // units stand in columns 5, 8 and 9, still numbered tribute_0 to tribute_2, since the number
    // counts only units placed.
    for (const Position cell : {Position{10, 5}, Position{10, 6}, Position{10, 8}, Position{10, 9}}) {
      if (candidates.size() == 3) break;
      if (match.unitAt(cell) != nullptr) continue;
      UnitRef unit = makeUnit(shippedCard("unit_white_001"), "tribute_" + std::to_string(candidates.size()),
                              Player::player1, cell);
      if (match.placeUnit(unit, cell)) candidates.push_back(unit);
    }
    CardModel summoned = *shippedCard("unit_black_033");
    summoned.castCost = CastCost{.type = "sacrifice_units", .count = 2};
    controller.state->startTributeSelection(makeCardRef(std::move(summoned)), candidates, 2);
    // One of the two required sacrifices is chosen here, which leaves the selection open. The
    // state was changed directly, so the listeners are told afterwards.
    if (!candidates.empty()) controller.state->toggleTributeSelection(candidates.front());
    controller.notifyListeners();
  }

  ScreenContext _context;
  ScenarioMoment _moment;
  ScenarioGameplayScreen* _screen = nullptr;
};

Scene browserScene(std::string name, BrowserMoment moment) {
  return Scene{std::move(name),
               [moment](SceneContext& scene) -> std::unique_ptr<QWidget> {
                 return std::make_unique<ScenarioBrowserScene>(scene, moment);
               },
               600};
}

Scene scenarioHostScene(std::string name, ScenarioMoment moment) {
  return Scene{std::move(name),
               [moment](SceneContext& scene) -> std::unique_ptr<QWidget> {
                 return std::make_unique<ScenarioHostScene>(scene, moment);
               },
               600};
}

}  // namespace

// Each name becomes a PNG's file name, so a repeated name would overwrite an earlier picture of
// the same size.
std::vector<Scene> scenarioScenes() {
  std::vector<Scene> scenes;
  scenes.push_back(browserScene("scenario_browser_all", BrowserMoment::all));
  scenes.push_back(browserScene("scenario_browser_filtered", BrowserMoment::filtered));
  scenes.push_back(browserScene("scenario_browser_nothing_found", BrowserMoment::nothingFound));
  scenes.push_back(browserScene("scenario_browser_help", BrowserMoment::help));
  scenes.push_back(scenarioHostScene("scenario_host_playing", ScenarioMoment::playing));
  scenes.push_back(scenarioHostScene("scenario_host_tribute", ScenarioMoment::tribute));
  scenes.push_back(scenarioHostScene("scenario_host_completed", ScenarioMoment::completed));
  scenes.push_back(scenarioHostScene("scenario_host_failed", ScenarioMoment::failed));
  scenes.push_back(scenarioHostScene("scenario_host_error", ScenarioMoment::error));
  return scenes;
}

}  // namespace zv::screenshots
