/*
 * Tests the screen that hosts one scenario match, from loading the card pool to the match, its end
 * or an error, and on to retry, restart and leaving. The fixture supplies the screen's sources as
 * callbacks whose delay and failures are switched by plain fields, and it keeps each controller
 * they build. Time is virtual, so a test opens the screen, lets it settle, and then edits the live
 * game state and notifies the controller. The order of disposal and building is recorded as
 * events, and the log lines sent to the management tool show which starts succeeded. A closing
 * test runs the shipped sources over a sandboxed database instead.
 */
#include "screens/match/scenario_gameplay_screen.h"

#include <QApplication>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "audio/sound_manager.h"
#include "core/log/log_capture.h"
#include "game/game_state.h"
#include "game/unified/unified_game_controller.h"
#include "navigation/app_navigator.h"
#include "navigation/route_table.h"
#include "navigation/screen_context.h"
#include "screens/match/match_host_views.h"
#include "screens/match/match_screen_view.h"
#include "screens/match/tribute_selection_panel.h"
#include "services/card_loader_service.h"
#include "services/localization.h"
#include "support/database_sandbox.h"
#include "support/fake_audio_engine.h"
#include "support/management_recorder.h"
#include "support/match_builder.h"
#include "support/screen_fixture.h"
#include "support/small_card_pool.h"
#include "vfx/player_portrait_vfx_controller.h"
#include "widgets/frame_ticker.h"
#include "widgets/host_panel_button.h"
#include "widgets/painting/material_colors.h"

namespace zv {
namespace {

using Lines = std::vector<std::string>;
using test::unitCard;

// Takes the scenario by value and freezes it behind a pointer to const, so a test can go on
// editing its own copy without touching the hosted one.
ScenarioRef hostedScenario(ScenarioDefinition scenario) {
  return std::make_shared<const ScenarioDefinition>(std::move(scenario));
}

// Both champions and castles where the prepared positions put them.
ScenarioDefinition duel() {
  // The sides mirror each other on the 15-wide standard board: 14 - 13 = 1 for the champions and
  // 14 - 14 = 0 for the castles. Tests copy this scenario and change single fields.
  return ScenarioDefinition{.id = "duel",
                            .name = "Duel",
                            .category = "Combat",
                            .playerChampionPos = Position{13, 7},
                            .playerCastlePos = Position{14, 7},
                            .aiChampionPos = Position{1, 7},
                            .aiCastlePos = Position{0, 7}};
}

// The scenario host over fixtures: the small pool, every controller it builds kept for the test,
// the management tool listening.
class ScenarioHostTest : public test::ScreenFixture {
 protected:
  ScenarioHostTest() {
    SoundManager::resetInstance();
    SoundManager::configure(std::make_shared<test::FakeAudioEngine>(), scheduler);
    PlayerPortraitVfxController::configureInstance(scheduler);
    scheduler.advanceBy(50);
  }
  // Navigator and screen go first, since either may own a page that still uses a controller. The
  // loop then disposes of every controller built, including those a screen already disposed of, so
  // dispose() has to tolerate a second call. The time after it lets remaining work run before the
  // singletons go.
  ~ScenarioHostTest() override {
    navigator.reset();
    screen.reset();
    for (const auto& controller : built) controller->dispose();
    scheduler.advanceBy(100);
    SoundManager::resetInstance();
    PlayerPortraitVfxController::resetInstance();
  }

  // The callbacks read the fixture's switches when they run, not when the screen is made, so a
  // flag changed between two starts affects the later one.
  ScenarioGameplaySources sources() {
    ScenarioGameplaySources sources;
    sources.cardPool = [this]() -> Task<std::vector<CardRef>> {
      // Counted before the delay and the failure, so reads that fail or are abandoned count too.
      ++poolReads;
      if (poolDelayMs > 0) co_await scheduler.delay(poolDelayMs);
      // Thrown after the delay, so with both switches set the load fails late; the message is the
      // text the error view has to show.
      if (poolFails) throw std::runtime_error("database is locked");
      co_return test::smallMatchPool();
    };
    sources.makeController = [this](GameModeConfig config) {
      // Notes whether the previous controller was already disposed of at the moment the next is
      // built. Two plain "build" entries thus prove the order, while an overlap leaves the longer
      // text.
      events.push_back(built.empty() || built.back()->isDisposed ? "build" : "build over a running controller");
      // Copied here because the next line moves the config into the controller.
      configs.push_back(config);
      auto controller = std::make_shared<UnifiedGameController>(std::move(config), scheduler);
      // A fixed seed keeps the matches repeatable from run to run.
      controller->randomSeed = 7;
      built.push_back(controller);
      return controller;
    };
    // The real initialization completes before the error is set, so the screen meets a controller
    // that reports a failure without throwing.
    sources.initialize = [this](UnifiedGameController& controller, std::vector<CardRef> cards) -> Task<void> {
      auto initializing = controller.initialize(std::move(cards));
      co_await std::move(initializing);
      if (controllerFails) controller.errorMessage = "Scenario card missing";
    };
    return sources;
  }

  // By default returns with the match past its intro; a short time leaves the screen loading. The
  // assignment constructs the new screen before it destroys the old one, so a test that opens
  // twice resets the screen in between.
  ScenarioGameplayScreen& open(ScenarioDefinition scenario = duel(), std::int64_t ms = kPastIntroMs) {
    screen = std::make_unique<ScenarioGameplayScreen>(context, hostedScenario(std::move(scenario)), sources());
    screen->resize(1280, 720);
    screen->show();
    settle(ms);
    return *screen;
  }
  // Virtual time in steps of many frames: the screen repaints at each step.
  void settle(std::int64_t ms = 200) {
    for (std::int64_t t = 0; t < ms; t += kStepMs) {
      // The last step is cut to what is left: 1200 ms run as 500, 500 and 200.
      scheduler.advanceBy(std::min(kStepMs, ms - t));
      QApplication::processEvents();
    }
  }
  // Handles the click and pending Qt events but advances no virtual time, so a test can look at
  // the state right after the click.
  void tap(QWidget* widget) {
    ASSERT_NE(widget, nullptr);
    QTest::mouseClick(widget, Qt::LeftButton, Qt::NoModifier, widget->rect().center());
    QApplication::processEvents();
  }
  // Runs queued microtasks first, so that lines still on their way reach the recorder. Keeps
  // messages that begin with the tag and puts the level in front, as in "info [Scenario] Started:
  // Duel".
  Lines scenarioLines() {
    scheduler.runMicrotasks();
    Lines out;
    for (const auto& [level, message] : tool.lines())
      if (message.rfind("[Scenario]", 0) == 0) out.push_back(level + " " + message);
    return out;
  }
  // These accessors dereference without a check: the screen must be open, and match() and panel()
  // need the match to be set up.
  UnifiedGameController& controller() const { return *screen->controller(); }
  GameState& match() const { return *controller().gameManager->gameState; }
  ScenarioActionPanel& panel() const { return *screen->actionPanel(); }
  // A change of the match the panel reads at the controller's next notification.
  // The controller's notification and the frame after it, at which the screen rebuilds.
  void notifyAndDraw() {
    controller().notifyListeners();
    scheduler.advanceBy(FrameTicker::kFrameIntervalMs);
    QApplication::processEvents();
  }
  // Writes straight into the live state, past the rules of the game, so a test can show a turn or
  // phase without playing up to it.
  void change(const std::function<void(GameState&)>& edit) {
    edit(match());
    notifyAndDraw();
  }
  // The name gives both the card and the unit their id, "tribute_Ash" for "Ash", so names must
  // differ within a test. A refused placement fails the test, yet the unit is still returned.
  UnitRef place(const std::string& name, Position at) {
    UnitRef unit = makeUnit(unitCard(name).id("tribute_" + name), "tribute_" + name, Player::player1, at);
    EXPECT_TRUE(match().placeUnit(unit, at)) << name;
    return unit;
  }
  // Asks for visibility relative to the screen, so the answer does not depend on the window itself
  // being shown. A null widget counts as hidden.
  bool shown(QWidget* widget) const { return widget != nullptr && widget->isVisibleTo(screen.get()); }

  static constexpr std::int64_t kStepMs = 500;
  // The pre-battle intro plus 600 ms of slack for loading and drawing.
  static constexpr std::int64_t kPastIntroMs = UnifiedGameController::kPreBattleIntroMs + 600;

  int poolReads = 0;
  std::int64_t poolDelayMs = 0;
  bool poolFails = false;
  bool controllerFails = false;
  std::vector<std::string> events;
  std::vector<GameModeConfig> configs;
  // Shared ownership keeps a controller alive after its screen lets go. Tests can still read
  // isDisposed then, and a new controller cannot reuse the address of an old one.
  std::vector<std::shared_ptr<UnifiedGameController>> built;

  Localization texts;
  ScreenContext context{scheduler, frames, settings, texts, fixedRandom(6)};
  test::ManagementRecorder tool{scheduler};
  log::ScopedCapture logs;
  RouteTable routes;
  std::unique_ptr<AppNavigator> navigator;
  std::unique_ptr<ScenarioGameplayScreen> screen;
};

// --- Starting --------------------------------------------------------------------------------------

TEST_F(ScenarioHostTest, TheScenarioIsPlayedByThePersonAgainstTheComputerWithoutAPersonality) {
  ScenarioDefinition scenario = duel();
  scenario.customBoardSize = 9;
  scenario.noCastle = true;
  scenario.playerChampionCardId = "hero_Cedar";
  // The config is computed from the scenario alone, so this test opens no screen.
  const GameModeConfig config = ScenarioGameplayScreen::configFor(hostedScenario(scenario));
  EXPECT_TRUE(config.player1IsHuman);
  EXPECT_EQ(config.player2Personality, nullptr);
  EXPECT_EQ(config.title, "Scenario: Duel");
  EXPECT_TRUE(config.skipSetup);
  EXPECT_TRUE(config.noCastle);
  EXPECT_FALSE(config.autoStart);
  EXPECT_FALSE(config.autoRestart);
  EXPECT_EQ(config.customBoardSize, 9);
  EXPECT_EQ(config.championCardId, "hero_Cedar");
  ASSERT_NE(config.scenario, nullptr);
  EXPECT_EQ(config.scenario->id, "duel");
}

TEST_F(ScenarioHostTest, ItLoadsInTealThenPlaysAndTellsTheManagementTool) {
  poolDelayMs = 500;
  ScenarioDefinition small = duel();
  small.customBoardSize = 9;
  // Stops 100 ms into the 500 ms pool delay, while the loading view is up.
  open(small, 100);
  EXPECT_EQ(screen->view(), ScenarioGameplayScreen::View::loading);
  EXPECT_EQ(screen->titleText(), QStringLiteral("Scenario: Duel"));
  EXPECT_EQ(screen->titleTint(), QColor::fromRgba(material::kTeal));
  // The controller exists during loading already, and its own message is what the view shows.
  EXPECT_EQ(screen->statusText(), QString::fromStdString(controller().statusMessage));
  EXPECT_TRUE(scenarioLines().empty());

  // Covers the whole pool delay again plus the intro, although 100 ms of the delay have passed.
  settle(500 + kPastIntroMs);
  EXPECT_EQ(screen->view(), ScenarioGameplayScreen::View::match);
  EXPECT_TRUE(screen->titleText().isEmpty()) << "the match has no bar over it";
  ASSERT_NE(screen->matchView(), nullptr);
  EXPECT_EQ(scenarioLines(), (Lines{"info [Scenario] Started: Duel"}));
  // One custom size sets both sides of the board.
  EXPECT_EQ(match().boardWidth, 9);
  EXPECT_EQ(match().boardHeight, 9);
}

TEST_F(ScenarioHostTest, APvpStandardScenarioIsPlayedOnTheStandardBoardWhateverItsOwnSize) {
  ScenarioDefinition scenario = duel();
  scenario.customBoardWidth = 11;
  scenario.customBoardHeight = 7;
  scenario.customMap = true;
  // This flag has to win over the 11 by 7 size set above, which would otherwise give a board that
  // is not square.
  scenario.pvpStandard = true;
  open(scenario);
  ASSERT_EQ(screen->view(), ScenarioGameplayScreen::View::match);
  EXPECT_EQ(match().boardWidth, 15);
  EXPECT_EQ(match().boardHeight, 15);
}

TEST_F(ScenarioHostTest, AFailedCatalogueShowsItsTextInTheErrorViewAndRetryTriesAgain) {
  poolFails = true;
  open();
  EXPECT_EQ(screen->view(), ScenarioGameplayScreen::View::error);
  EXPECT_EQ(screen->titleText(), QStringLiteral("Scenario: Duel"));
  EXPECT_EQ(screen->titleTint(), QColor::fromRgba(material::kRed700));
  EXPECT_EQ(screen->errorView()->text(), QStringLiteral("database is locked"));
  EXPECT_EQ(screen->errorView()->primaryButton()->label(), QStringLiteral("Retry"));
  EXPECT_EQ(screen->errorView()->secondaryButton()->label(), QStringLiteral("Back"));
  EXPECT_EQ(scenarioLines(), (Lines{"error [Scenario] Failed to start: database is locked"}));

  // Cleared before the tap, because the retry reads the pool again.
  poolFails = false;
  tap(screen->errorView()->primaryButton());
  settle(kPastIntroMs);
  EXPECT_EQ(screen->view(), ScenarioGameplayScreen::View::match);
  // The failed start had built a controller as well, so the retry makes the second, after
  // disposing of the first.
  EXPECT_EQ(events, (std::vector<std::string>{"build", "build"}));
  EXPECT_TRUE(built.front()->isDisposed);
}

TEST_F(ScenarioHostTest, AControllerThatReportsAnErrorShowsItInTheErrorView) {
  controllerFails = true;
  open();
  EXPECT_EQ(screen->view(), ScenarioGameplayScreen::View::error);
  EXPECT_EQ(screen->errorView()->text(), QStringLiteral("Scenario card missing"));
  // Unlike a pool that throws, a controller that reports an error leaves no "[Scenario]" line at
  // all, not even one at error level.
  EXPECT_TRUE(scenarioLines().empty()) << "nothing started";
}

// --- The panel -------------------------------------------------------------------------------------

TEST_F(ScenarioHostTest, ThePanelNamesTheScenarioTheTurnAndSunOrMoon) {
  open();
  ASSERT_EQ(screen->view(), ScenarioGameplayScreen::View::match);
  EXPECT_EQ(panel().nameText(), QStringLiteral("Duel"));
  struct Row {
    int turn;
    const char* label;
    QRgb color;
  };
  // The rows sit on the edges of blocks of three turns: 1 and 3 are sun, 4 and 6 are moon, and 7
  // is sun again.
  for (const Row& row : {Row{1, "☀️ SUN", material::kAmber}, Row{3, "☀️ SUN", material::kAmber},
                         Row{4, "🌙 MOON", material::kIndigo}, Row{6, "🌙 MOON", material::kIndigo},
                         Row{7, "☀️ SUN", material::kAmber}}) {
    SCOPED_TRACE(row.turn);
    change([&row](GameState& state) { state.turnNumber = row.turn; });
    EXPECT_EQ(panel().turnText(), QStringLiteral("Turn %1").arg(row.turn));
    EXPECT_EQ(panel().sunMoonText(), QString::fromUtf8(row.label));
    EXPECT_EQ(panel().sunMoonColor(), QColor::fromRgba(row.color));
  }
}

TEST_F(ScenarioHostTest, WhosePhaseAndEndTurnFollowTheCurrentPlayerAndPhase) {
  open();
  ASSERT_EQ(screen->view(), ScenarioGameplayScreen::View::match);
  struct Row {
    Player current;
    GamePhase phase;
    const char* line;
    bool green;
    bool endTurn;
  };
  // Main, battle and end phase have written-out names, while the standby and pre-combat phases
  // appear under their identifiers. END TURN shows in one row, the person's own main phase; the
  // computer's main phase hides it.
  for (const Row& row : {Row{Player::player1, GamePhase::mainPhase, "Your Main Phase", true, true},
                         Row{Player::player1, GamePhase::standbyPhase, "Your standbyPhase", true, false},
                         Row{Player::player1, GamePhase::battlePhase, "Your Battle Phase", true, false},
                         Row{Player::player1, GamePhase::preCombatPhase, "Your preCombatPhase", true, false},
                         Row{Player::player2, GamePhase::standbyPhase, "AI standbyPhase", false, false},
                         Row{Player::player2, GamePhase::mainPhase, "AI Main Phase", false, false},
                         Row{Player::player2, GamePhase::endPhase, "AI End Phase", false, false}}) {
    SCOPED_TRACE(row.line);
    change([&row](GameState& state) {
      state.currentPlayer = row.current;
      state.phase = row.phase;
    });
    EXPECT_EQ(panel().phaseText(), QString::fromUtf8(row.line));
    EXPECT_EQ(panel().whoseColor(), QColor::fromRgba(row.green ? material::kGreen : material::kRed));
    EXPECT_EQ(shown(panel().endTurnButton()), row.endTurn);
  }
}

TEST_F(ScenarioHostTest, TheCompactTributePanelCountsTheChosenUnitsAndEnablesSummonAtTheRequiredNumber) {
  open();
  ASSERT_EQ(screen->view(), ScenarioGameplayScreen::View::match);
  // The units stand on the board and are also passed as the candidates below, so toggling them
  // counts towards the tribute.
  const UnitRef a = place("Ash", {1, 1});
  const UnitRef b = place("Briar", {1, 3});
  CardRef summon = unitCard("Bone Colossus").id("colossus").card([](CardModel& card) {
    card.castCost = CastCost{.type = "sacrifice_units", .count = 2};
  });
  MatchGameplayState& state = *controller().state;
  // The required number, 2, matches the card's cast cost and is the right-hand figure of the
  // counter.
  state.startTributeSelection(summon, {a, b}, 2);
  notifyAndDraw();

  TributeSelectionPanel& tribute = *panel().tributePanel();
  EXPECT_TRUE(shown(&tribute));
  EXPECT_FALSE(shown(panel().actionColumn())) << "no END TURN, Restart or Back while a tribute waits";
  EXPECT_EQ(tribute.form(), TributeSelectionPanel::Form::compact);
  EXPECT_EQ(tribute.cardNameText(), QStringLiteral("Bone Colossus"));
  EXPECT_TRUE(tribute.castCostText().isEmpty()) << "the compact panel has no cast-cost line";
  EXPECT_TRUE(tribute.selectedNames().empty()) << "nor a list of the chosen units";

  // One of two chosen: the counter moves, but Summon stays disabled until the second toggle makes
  // it "2 / 2".
  state.toggleTributeSelection(a);
  notifyAndDraw();
  EXPECT_EQ(tribute.counterText(), QStringLiteral("1 / 2"));
  EXPECT_FALSE(tribute.isCounterComplete());
  EXPECT_FALSE(tribute.summonButton()->isButtonEnabled());

  state.toggleTributeSelection(b);
  notifyAndDraw();
  EXPECT_EQ(tribute.counterText(), QStringLiteral("2 / 2"));
  EXPECT_TRUE(tribute.isCounterComplete());
  EXPECT_TRUE(tribute.summonButton()->isButtonEnabled());

  tap(tribute.cancelButton());
  // Cancelling clears the card at once; the action column is checked after the next notification
  // and frame.
  EXPECT_EQ(state.tributeCard, nullptr);
  notifyAndDraw();
  EXPECT_TRUE(shown(panel().actionColumn()));
}

// --- The end ---------------------------------------------------------------------------------------

TEST_F(ScenarioHostTest, TheEndViewComesAtGameOverByItselfAndSaysWhetherTheScenarioWasCompleted) {
  struct Row {
    const char* name;
    bool player1Falls;
    bool player2Falls;
    const char* symbol;
    const char* text;
    QRgb tint;
  };
  // Completion needs player 1 to survive and player 2 to fall. A draw, where both fall, counts as
  // failed just like a loss.
  for (const Row& row : {Row{"player 1 wins", false, true, "✅", "Scenario Complete!", material::kGreen700},
                         Row{"player 2 wins", true, false, "❌", "Scenario Failed", material::kRed700},
                         Row{"a draw", true, true, "❌", "Scenario Failed", material::kRed700}}) {
    SCOPED_TRACE(row.name);
    open();
    ASSERT_EQ(screen->view(), ScenarioGameplayScreen::View::match);
    // Both sides under one name: the winner's side decides, not its name.
    ASSERT_NE(match().player1.championUnit, nullptr);
    ASSERT_NE(match().player2.championUnit, nullptr);
    match().player1.name = "Twin";
    match().player2.name = "Twin";
    // Health is set to zero directly, and handleGameOver() is called by hand below, so no combat
    // has to be played.
    if (row.player1Falls) match().player1.championUnit->hp = 0;
    if (row.player2Falls) match().player2.championUnit->hp = 0;
    // Set to a known value so that the end view's detail line can be checked as "Turns: 3".
    controller().turnCount = 3;
    controller().handleGameOver();
    if (row.player1Falls && row.player2Falls) {
      EXPECT_EQ(controller().winnerName, "Draw");
    }
    // No pointer moves, no frame passes: the controller's own notification chose the view.
    EXPECT_EQ(screen->view(), ScenarioGameplayScreen::View::end);
    EXPECT_EQ(screen->endView()->symbol(), QString::fromUtf8(row.symbol));
    EXPECT_EQ(screen->endView()->text(), QString::fromUtf8(row.text));
    EXPECT_EQ(screen->titleText(), QStringLiteral("Scenario: Duel"));
    EXPECT_EQ(screen->titleTint(), QColor::fromRgba(row.tint));
    EXPECT_EQ(screen->endView()->detail(), QStringLiteral("Turns: 3"));
    EXPECT_EQ(screen->endView()->primaryButton()->label(), QStringLiteral("Retry"));
    EXPECT_EQ(screen->endView()->secondaryButton()->label(), QStringLiteral("Back to Scenarios"));
    // Destroyed before the next row opens its own screen, so two matches do not overlap.
    screen.reset();
  }
}

TEST_F(ScenarioHostTest, RetryPlaysTheScenarioAfreshWithANewControllerBuiltAfterTheOldOneWent) {
  ScenarioDefinition scenario = duel();
  // The start turn is 4 and the match is moved on to 9, so a retry that kept the old state would
  // show 9.
  scenario.startTurnNumber = 4;
  open(scenario);
  change([](GameState& state) { state.turnNumber = 9; });
  ASSERT_NE(match().player2.championUnit, nullptr);
  match().player2.championUnit->hp = 0;
  controller().handleGameOver();
  ASSERT_EQ(screen->view(), ScenarioGameplayScreen::View::end);
  // Compared by address later; the old controller is still held in the fixture's list then.
  UnifiedGameController* first = screen->controller();

  // Set after the first start, so the retry alone is slowed and its loading view can be seen right
  // after the tap.
  poolDelayMs = 200;
  tap(screen->endView()->primaryButton());
  EXPECT_EQ(screen->view(), ScenarioGameplayScreen::View::loading);
  settle(kPastIntroMs);
  EXPECT_EQ(screen->view(), ScenarioGameplayScreen::View::match);
  EXPECT_NE(screen->controller(), first);
  EXPECT_EQ(screen->startCount(), 2);
  EXPECT_EQ(events, (std::vector<std::string>{"build", "build"})) << "the old controller was disposed first";
  EXPECT_EQ(match().turnNumber, 4) << "from the start position";
  EXPECT_EQ(controller().winnerName, std::nullopt);
  EXPECT_EQ(poolReads, 2);
}

TEST_F(ScenarioHostTest, RestartDuringTheMatchDiscardsItAtOnce) {
  open();
  UnifiedGameController* first = screen->controller();
  tap(panel().restartButton());
  // No time has passed since the click: the old controller is disposed of and the new one is in
  // place within the click itself.
  EXPECT_TRUE(built.front()->isDisposed);
  EXPECT_NE(screen->controller(), first);
  settle(kPastIntroMs);
  EXPECT_EQ(screen->view(), ScenarioGameplayScreen::View::match);
  EXPECT_EQ(events, (std::vector<std::string>{"build", "build"}));
  // Both starts reached the match, so each has its own line.
  EXPECT_EQ(scenarioLines(), (Lines{"info [Scenario] Started: Duel", "info [Scenario] Started: Duel"}));
}

TEST_F(ScenarioHostTest, ARestartWhileTheScenarioIsStillLoadingLeavesTheFirstStartNothingToDo) {
  poolDelayMs = 300;
  open(duel(), 100);
  // Comes 100 ms into the first load of 300 ms. That load still returns at 300 ms, the second at
  // about 400 ms, and the first must then neither start a match nor log one.
  screen->restart();
  settle(300 + kPastIntroMs);
  EXPECT_EQ(screen->view(), ScenarioGameplayScreen::View::match);
  EXPECT_EQ(events, (std::vector<std::string>{"build", "build"}));
  EXPECT_EQ(scenarioLines(), (Lines{"info [Scenario] Started: Duel"})) << "the first start stopped";
}

// --- Leaving ---------------------------------------------------------------------------------------

TEST_F(ScenarioHostTest, BackOpensTheBrowserWhenTheHostCameFirstAndTheMatchIsDisposedOf) {
  routes.add("/scenario-test", [] { return std::make_unique<QWidget>(); });
  routes.add("/host",
             [this] { return std::make_unique<ScenarioGameplayScreen>(context, hostedScenario(duel()), sources()); });
  navigator = std::make_unique<AppNavigator>(routes, frames);
  navigator->resize(1280, 720);
  navigator->show();
  // The host is the bottom page, so there is nothing to go back to, and Back has to open the
  // browser route in its place.
  navigator->openFirst("/host");
  settle(kPastIntroMs);
  auto* host = dynamic_cast<ScenarioGameplayScreen*>(navigator->currentPage());
  ASSERT_NE(host, nullptr);
  UnifiedGameController* hosted = host->controller();
  ASSERT_NE(hosted, nullptr);
  tap(host->actionPanel()->backButton());
  // Time for the page change to finish, so that the host is destroyed and its controller disposed
  // of.
  settle(400);
  EXPECT_EQ(navigator->routeNames(), (std::vector<std::string>{"/scenario-test"}));
  EXPECT_TRUE(built.back()->isDisposed) << "closing the host disposed of its controller";
}

// --- The shipped catalogue -------------------------------------------------------------------------

TEST(ScenarioHostCatalogueTest, ARetryReplacesNoStoredCardWhileTheCardFilesKeepTheirVersion) {
  test::DatabaseSandbox sandbox;
  log::ScopedCapture capture;
  // The version stays "v1" for both reads, which is the condition for keeping the stored cards.
  sandbox.assets().add("assets/cards/.card_version", "v1\n");
  sandbox.assets().add("assets/cards/tokens/wall.json",
                       R"({"id": "token_wall", "name": "Wall", "type": "spell", "karma": "neutral", "cost": 1,
                           "rarity": "common", "effects": [], "description": "A wall.", "card_number": "T-01"})");
  VirtualScheduler scheduler;
  const ScenarioGameplaySources shipped = ScenarioGameplaySources::shipped(scheduler);
  EXPECT_EQ(sandbox.run(shipped.cardPool()).size(), 1u);
  EXPECT_EQ(capture.count("[CardLoader] Clearing existing cards..."), 1u) << "the first start stores the cards";
  EXPECT_EQ(sandbox.run(shipped.cardPool()).size(), 1u);
  // The capture counts from the start of the test, so a count still at 1 means the second read
  // cleared nothing.
  EXPECT_EQ(capture.count("[CardLoader] Clearing existing cards..."), 1u) << "the second keeps them";
}

}  // namespace
}  // namespace zv
