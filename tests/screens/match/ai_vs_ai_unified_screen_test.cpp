/*
 * Drives the spectator host for computer-against-computer matches through its set-up, loading,
 * match and error views, on virtual time. A test sets flags on the fixture, calls open(), taps
 * widgets and lets time run with settle() or wait(), then reads the screen, the controllers it
 * built or the recorded log lines. Nothing scheduled runs until a test advances the scheduler, so
 * the length of each wait decides which stage of a start or countdown the checks see. The audio,
 * portrait, animation, build and clock singletons and the once-per-run auto-launch mark outlive a
 * single test, so the fixture sets and resets them around each one.
 */
#include "screens/match/ai_vs_ai_unified_screen.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "audio/sound_manager.h"
#include "config/animation_config.h"
#include "config/build_settings.h"
#include "core/log/log_capture.h"
#include "core/time/clock.h"
#include "core/time/local_time.h"
#include "game/game_state.h"
#include "game/unified/unified_game_controller.h"
#include "navigation/app_navigator.h"
#include "navigation/route_table.h"
#include "navigation/screen_context.h"
#include "screens/match/ai_vs_ai_control_panel.h"
#include "screens/match/ai_vs_ai_setup_page.h"
#include "screens/match/match_host_views.h"
#include "screens/match/match_screen_view.h"
#include "screens/match/widgets/game_result_banner.h"
#include "screens/settings/settings_views.h"
#include "services/localization.h"
#include "support/fake_audio_engine.h"
#include "support/management_recorder.h"
#include "support/screen_fixture.h"
#include "support/small_card_pool.h"
#include "vfx/player_portrait_vfx_controller.h"
#include "widgets/host_panel_button.h"

namespace zv {
namespace {

using Lines = std::vector<std::string>;

// Starts from the default personality and replaces only id, name and short bio, so the fields the
// tests don't look at keep usable values. The bio is derived from the name: "Justice" gives "The
// bio of Justice.", which is the text the selector's note is compared with.
AIPersonalityRef watchedPersonality(const std::string& id, const std::string& name) {
  AIPersonality personality = AIPersonality::defaultPersonality();
  personality.id = id;
  personality.character.name = name;
  personality.character.lore.shortBio = "The bio of " + name + ".";
  return std::make_shared<const AIPersonality>(std::move(personality));
}

// The spectator's host over fixtures: three personalities, the small pool, every controller it
// builds kept for the test, the management tool listening and the clock at a known local time.
class AIvsAIScreenTest : public test::ScreenFixture {
 protected:
  // The singletons are reset before they are configured, because a test that ran earlier in the
  // same process may have left its own instance or speed behind. The auto-launch mark is cleared
  // too; otherwise only the first test to launch would see a launch.
  AIvsAIScreenTest() {
    SoundManager::resetInstance();
    SoundManager::configure(std::make_shared<test::FakeAudioEngine>(), scheduler);
    PlayerPortraitVfxController::configureInstance(scheduler);
    AnimationConfig::resetInstance();
    ai_vs_ai::resetAutoLaunchForTesting();
    Clock::setInstance(clock);
    personalities = {watchedPersonality("arcana_00_the_fool", "The Fool"),
                     watchedPersonality("arcana_07_the_chariot", "The Chariot"),
                     watchedPersonality("arcana_11_justice", "Justice")};
    scheduler.advanceBy(50);
  }
  // The order matters: the screen goes first, then the controllers it used, and only then does
  // time move on 100 ms, so callbacks still pending run while the singletons exist. Resetting the
  // singletons earlier would leave those callbacks with instances that are gone.
  ~AIvsAIScreenTest() override {
    screen.reset();
    for (const auto& controller : built) controller->dispose();
    scheduler.advanceBy(100);
    SoundManager::resetInstance();
    PlayerPortraitVfxController::resetInstance();
    AnimationConfig::resetInstance();
    BuildSettings::setInstance(nullptr);
    Clock::setInstance(nullptr);
    ai_vs_ai::resetAutoLaunchForTesting();
  }

  // The lambdas capture the fixture and read its flags when they are called, not when the screen
  // is built. A test can therefore repair or break a source between two attempts on the same
  // screen.
  AIvsAISources sources() {
    AIvsAISources sources;
    sources.enabledPersonalities = [this]() -> Task<std::vector<AIPersonalityRef>> {
      if (personalitiesFail) throw std::runtime_error("personality folder missing");
      co_return personalities;
    };
    sources.cardPool = [this]() -> Task<std::vector<CardRef>> {
      // The delay comes before the failure check, so a pool can be both slow and failing. With a
      // delay of 0 the await is skipped altogether.
      if (poolDelayMs > 0) co_await scheduler.delay(poolDelayMs);
      if (poolFails) throw std::runtime_error("database is locked");
      co_return pool;
    };
    sources.makeController = [this](GameModeConfig config) {
      // Records whether the previous controller was already disposed of at the moment the next one
      // is asked for. A host that built first and disposed afterwards would leave "build over a
      // running controller" in events, so comparing the list with two plain "build" entries checks
      // the order and not just the count.
      events.push_back(built.empty() || built.back()->isDisposed ? "build" : "build over a running controller");
      auto controller = std::make_shared<UnifiedGameController>(std::move(config), scheduler);
      // A fixed seed, set before the host gets the controller and so before its initialisation,
      // keeps the matches repeatable.
      controller->randomSeed = 11;
      built.push_back(controller);
      return controller;
    };
    // The coroutine holds only a reference to the controller while it waits; the shared pointer
    // kept in built guarantees that the object is still there when it resumes.
    sources.initialize = [](UnifiedGameController& controller, std::vector<CardRef> cards) -> Task<void> {
      auto initializing = controller.initialize(std::move(cards));
      co_await std::move(initializing);
    };
    return sources;
  }

  AIvsAIUnifiedScreen& open() {
    // On a second call the new screen is constructed before the assignment destroys the old one. A
    // test that needs the old screen gone first resets the pointer itself.
    screen = std::make_unique<AIvsAIUnifiedScreen>(context, sources());
    screen->resize(1280, 720);
    screen->show();
    settle();
    return *screen;
  }
  // Takes a copy of the settings, so changes to the caller's object afterwards have no effect. The
  // tests call it before open(), and the fixture's destructor takes the instance away again.
  void build(BuildSettings settings) { BuildSettings::setInstance(std::make_shared<const BuildSettings>(settings)); }
  // Virtual time in steps of a few frames: the screen repaints at each step.
  void settle(std::int64_t ms = 200) {
    // The time is rounded up to whole steps: settle(120) runs at t = 0, 50 and 100 and so advances
    // 150 ms.
    for (std::int64_t t = 0; t < ms; t += kStepMs) {
      scheduler.advanceBy(kStepMs);
      QApplication::processEvents();
    }
  }
  // Sends a real press and release to the middle of the widget, so the test goes through the
  // widget's own mouse handling instead of calling the action behind it.
  void tap(QWidget* widget) { QTest::mouseClick(widget, Qt::LeftButton, Qt::NoModifier, widget->rect().center()); }
  Lines spectatorLines() {
    scheduler.runMicrotasks();
    Lines out;
    // rfind with position 0 is a prefix test: a line that mentions the tag further in is left out.
    // The level is put in front, giving entries such as "error [AIvsAI] ...", so one comparison
    // covers both level and text.
    for (const auto& [level, message] : tool.lines())
      if (message.rfind("[AIvsAI]", 0) == 0) out.push_back(level + " " + message);
    return out;
  }
  // Starts a match from the setup page and lets it reach its first turns.
  UnifiedGameController& startMatch() {
    tap(screen->setupPage()->startButton());
    settle(400);
    // EXPECT and not ASSERT, because gtest's fatal assertions can be used only in functions that
    // return void.
    EXPECT_EQ(screen->view(), AIvsAIUnifiedScreen::View::match);
    return *screen->controller();
  }
  // Long virtual waits, drawn once a second.
  void wait(std::int64_t ms) {
    // Unlike settle(), this never overshoots: the last step is cut to what remains, so wait(2500)
    // advances 1000, 1000 and 500 ms.
    for (std::int64_t t = 0; t < ms; t += 1000) {
      scheduler.advanceBy(std::min<std::int64_t>(1000, ms - t));
      QApplication::processEvents();
    }
  }
  // Past the pre-battle intro, which stands alone, player 2's champion falls: the match is over
  // with player 1 the winner.
  void endMatch(UnifiedGameController& controller) {
    // startMatch() has already used part of the intro's time, so a full intro length from here is
    // certain to pass its end.
    wait(UnifiedGameController::kPreBattleIntroMs);
    // Setting the hit points alone ends nothing at this point, so the game-over handling is called
    // directly on the next line instead of playing on until a turn notices the fallen champion.
    controller.gameManager->gameState->player2.championUnit->hp = 0;
    controller.handleGameOver();
    // The banner stands once its layer is made, a few frames later.
    settle(200);
  }
  // Null both when no match view exists and when the banner's layer is empty or holds another kind
  // of widget, so a test asserts on the pointer before pressing anything.
  GameResultBanner* banner() const {
    if (screen->matchView() == nullptr) return nullptr;
    return dynamic_cast<GameResultBanner*>(screen->matchView()->body().layerWidget(MatchLayer::resultBanner));
  }

  static constexpr std::int64_t kStepMs = 50;

  std::vector<AIPersonalityRef> personalities;
  std::vector<CardRef> pool = test::smallMatchPool();
  bool personalitiesFail = false;
  bool poolFails = false;
  std::int64_t poolDelayMs = 0;
  std::vector<std::string> events;
  // Shared ownership keeps a controller readable after the screen has let go of it, which the
  // tests rely on when they check isDisposed or the console log of a finished match.
  std::vector<std::shared_ptr<UnifiedGameController>> built;

  // This clock stands still while the scheduler's virtual time runs, so log stamps stay at
  // 09:05:03.007 however long a test has waited.
  std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>(*parseIsoTimestamp("2026-03-01T09:05:03.007"));
  Localization texts;
  // Built from the inherited members and from texts, so texts has to be declared above it: members
  // are initialised in the order of their declaration.
  ScreenContext context{scheduler, frames, settings, texts, fixedRandom(3)};
  test::ManagementRecorder tool{scheduler};
  log::ScopedCapture logs;
  std::unique_ptr<AIvsAIUnifiedScreen> screen;
};

// --- Ways back ------------------------------------------------------------------------------------

// The host opened from a screen of the navigator's, or as its first screen: the back arrow and
// Escape return to where it was opened from (the main menu when nothing is below), from the set-up
// page and from the error view; during the match Escape leaves nothing.
TEST_F(AIvsAIScreenTest, TheBackArrowAndEscapeReturnToWhereTheHostWasOpenedFrom) {
  // One row per way out. openedFirst makes the host the navigator's first screen with no page
  // below it, fromError leaves from the error view, escape uses the key in place of the arrow, and
  // after is the whole route stack expected at the end.
  struct Case {
    const char* name;
    bool openedFirst;
    bool fromError;
    bool escape;
    std::vector<std::string> after;
  };
  const std::vector<Case> cases = {
      {"arrow on the set-up page", false, false, false, {"/origin"}},
      {"Escape on the set-up page", false, false, true, {"/origin"}},
      {"Escape on the error view", false, true, true, {"/origin"}},
      {"arrow with nothing below", true, false, false, {"/main-menu"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Only the card pool fails, not the personalities, so the set-up page still comes up and the
    // error appears when the match is started.
    poolFails = c.fromError;
    RouteTable routes;
    routes.add("/origin", [] { return std::make_unique<QWidget>(); });
    routes.add("/main-menu", [] { return std::make_unique<QWidget>(); });
    routes.add("/ai-vs-ai", [this] { return std::make_unique<AIvsAIUnifiedScreen>(context, sources()); });
    auto navigator = std::make_unique<AppNavigator>(routes, frames);
    navigator->resize(1280, 720);
    navigator->show();
    if (c.openedFirst) {
      navigator->openFirst("/ai-vs-ai");
    } else {
      navigator->openFirst("/origin");
      navigator->push("/ai-vs-ai");
    }
    settle(1000);
    auto* host = dynamic_cast<AIvsAIUnifiedScreen*>(navigator->currentPage());
    ASSERT_NE(host, nullptr);
    if (c.fromError) {
      tap(host->setupPage()->startButton());
      settle(400);
      ASSERT_EQ(host->view(), AIvsAIUnifiedScreen::View::error);
    }
    ASSERT_NE(host->findChild<HostTopBar*>()->backButton(), nullptr);
    EXPECT_TRUE(host->findChild<HostTopBar*>()->backButton()->isVisible());
    if (c.escape) {
      // From whatever holds the keyboard in the screen, as a player presses it.
      QWidget* focused = QApplication::focusWidget();
      // The key goes to the focused widget only if that lies inside the host; with no focus, or
      // focus elsewhere, the host receives it directly.
      QTest::keyClick(focused != nullptr && host->isAncestorOf(focused) ? focused : host, Qt::Key_Escape);
    } else {
      tap(host->findChild<HostTopBar*>()->backButton());
    }
    settle(1000);
    EXPECT_EQ(navigator->routeNames(), c.after);
    // The pages go before the controllers are disposed of, the same order as in the fixture's
    // destructor. built isn't emptied between rows, so a controller from the error row is disposed
    // of again in the next row and once more at the end; dispose() has to bear repeated calls.
    navigator.reset();
    for (const auto& controller : built) controller->dispose();
    settle();
  }
}

TEST_F(AIvsAIScreenTest, EscapeDuringTheMatchStaysWithTheMatch) {
  open();
  startMatch();
  QTest::keyClick(screen.get(), Qt::Key_Escape);
  settle();
  EXPECT_EQ(screen->view(), AIvsAIUnifiedScreen::View::match);
  EXPECT_FALSE(screen->controller()->isDisposed);
}

// --- Opening ----------------------------------------------------------------------------------------

TEST_F(AIvsAIScreenTest, ADefaultBuildOpensTheSetupPageOnJusticeAgainstTheChariot) {
  open();
  EXPECT_EQ(screen->view(), AIvsAIUnifiedScreen::View::setup);
  EXPECT_EQ(screen->titleText(), "AI vs AI - Setup");
  AIvsAISetupPage& page = *screen->setupPage();
  EXPECT_EQ(page.selector(Player::player1)->list()->currentText(), "Justice");
  EXPECT_EQ(page.selector(Player::player2)->list()->currentText(), "The Chariot");
  EXPECT_EQ(page.selector(Player::player1)->noteText(), "The bio of Justice.");
  EXPECT_EQ(page.speedText(), "1.0x");
  EXPECT_FALSE(page.autoRestartSwitch()->isOn());
  // The options stand in the order show all, player 1's vision, player 2's vision; the other tests
  // pick them by these indexes.
  EXPECT_TRUE(page.visionOptions()[0]->isChosen());
  EXPECT_FALSE(page.visionOptions()[1]->isChosen());
  EXPECT_TRUE(page.startButton()->isButtonEnabled());
  EXPECT_TRUE(spectatorLines().empty()) << "a default build launches nothing";
  // Opening the page builds no controller: that waits for Start or an auto-launch.
  EXPECT_TRUE(built.empty());
}

TEST_F(AIvsAIScreenTest, APersonalityCatalogueThatFailsLeavesTheDefaultOnBothSides) {
  // Set before open(), since the catalogue is loaded while the screen opens.
  personalitiesFail = true;
  open();
  EXPECT_EQ(spectatorLines(), Lines{"error [AIvsAI] Failed to load personalities: personality folder missing"});
  EXPECT_EQ(screen->view(), AIvsAIUnifiedScreen::View::setup);
  ASSERT_EQ(screen->choices().personalities.size(), 1u);
  EXPECT_EQ(screen->choices().player1->id, "default");
  EXPECT_EQ(screen->choices().player2->id, "default");
}

TEST_F(AIvsAIScreenTest, TheSetupPageChangesTheChoicesAndARandomSideDimsItsList) {
  open();
  AIvsAISetupPage& page = *screen->setupPage();
  AIvsAIPersonalitySelector& second = *page.selector(Player::player2);
  tap(second.randomSwitch());
  EXPECT_TRUE(screen->choices().randomPlayer2);
  EXPECT_TRUE(second.isListDimmed());
  EXPECT_EQ(second.noteText(), "Random personality each game");
  tap(page.autoRestartSwitch());
  EXPECT_TRUE(screen->choices().autoRestart);
  tap(page.visionOptions()[2]);
  EXPECT_EQ(screen->choices().visionMode, SpectatorVisionMode::player2Vision);
  EXPECT_TRUE(page.visionOptions()[2]->isChosen());
  EXPECT_FALSE(page.visionOptions()[0]->isChosen());
  // 3.6 lies between two stops and settles on 3.5; the stored choice and the label both take the
  // stop, not the dragged value.
  page.speedSlider()->dragTo(3.6);
  EXPECT_EQ(screen->choices().gameSpeed, 3.5);
  EXPECT_EQ(page.speedText(), "3.5x");
}

// --- Auto-launch ------------------------------------------------------------------------------------

TEST_F(AIvsAIScreenTest, TheAutoLaunchStartsOneMatchPerRunThoughTheScreenOpensTwice) {
  BuildSettings settings;
  settings.aiAutoLaunch = "1";
  build(settings);
  open();
  EXPECT_EQ(spectatorLines(),
            Lines{"info [AIvsAI] Auto-launching: p1=arcana_11_justice p2=arcana_07_the_chariot randomP1=false "
                  "randomP2=false speed=1.0x autoRestart=false vision=showAll"});
  settle(400);
  ASSERT_EQ(built.size(), 1u);
  EXPECT_EQ(screen->view(), AIvsAIUnifiedScreen::View::match);

  // The first screen is destroyed completely, so whatever stops a second launch can't live in the
  // screen. The build setting still asks for a launch, yet the second screen stays on its set-up
  // page and adds neither a controller nor a log line.
  screen.reset();
  open();
  settle(400);
  EXPECT_EQ(screen->view(), AIvsAIUnifiedScreen::View::setup);
  EXPECT_EQ(built.size(), 1u);
  EXPECT_EQ(spectatorLines().size(), 1u);
}

TEST_F(AIvsAIScreenTest, AnAutoLaunchOfAScreenNoLongerShownStartsNothing) {
  BuildSettings settings;
  settings.aiAutoLaunch = "yes";
  build(settings);
  screen = std::make_unique<AIvsAIUnifiedScreen>(context, sources());
  // Only microtasks run here and no virtual time passes, so the screen disappears with its launch
  // not yet carried out. The 400 ms that follow would expose a launch that still went ahead
  // without its screen.
  scheduler.runMicrotasks();
  screen.reset();
  settle(400);
  EXPECT_TRUE(built.empty());
}

// --- A match ----------------------------------------------------------------------------------------

TEST_F(AIvsAIScreenTest, StartBattlePlaysTwoComputersInTheChosenVision) {
  open();
  tap(screen->setupPage()->visionOptions()[1]);
  UnifiedGameController& controller = startMatch();
  const GameModeConfig& config = controller.config;
  EXPECT_FALSE(config.player1IsHuman || config.player2IsHuman);
  EXPECT_EQ(config.player1Personality->id, "arcana_11_justice");
  EXPECT_EQ(config.player2Personality->id, "arcana_07_the_chariot");
  EXPECT_TRUE(controller.state->spectatorMode);
  EXPECT_EQ(controller.state->visionMode, SpectatorVisionMode::player1Vision);
  EXPECT_TRUE(controller.turnProcessingStarted);
  const GameState& match = *controller.gameManager->gameState;
  // Both sides count their mulligan as used and the phase is past set-up, because no human is
  // there to answer the opening choice.
  EXPECT_TRUE(match.player1.hasUsedMulligan && match.player2.hasUsedMulligan);
  EXPECT_NE(match.phase, GamePhase::mulligan);
  EXPECT_NE(match.phase, GamePhase::setup);
  ASSERT_NE(screen->controlPanel(), nullptr);
  EXPECT_EQ(screen->controlPanel()->runStateText(), "RUNNING");
}

TEST_F(AIvsAIScreenTest, PausedAndRunningFollowThePauseButton) {
  open();
  UnifiedGameController& controller = startMatch();
  AIvsAIControlPanel& panel = *screen->controlPanel();
  // The tooltip and icon name what the next press will do, while the run state names what holds
  // now, so the two are opposites.
  EXPECT_EQ(panel.pauseButton()->toolTip(), "Pause");
  tap(panel.pauseButton());
  EXPECT_TRUE(controller.isPaused);
  EXPECT_EQ(panel.runStateText(), "PAUSED");
  EXPECT_EQ(panel.pauseButton()->toolTip(), "Resume");
  EXPECT_EQ(panel.pauseButton()->icon(), "play_arrow");
  tap(panel.pauseButton());
  EXPECT_FALSE(controller.isPaused);
  EXPECT_EQ(panel.runStateText(), "RUNNING");
}

TEST_F(AIvsAIScreenTest, TheSpeedSliderRunsTheMatchAsManyTimesAsFastAsItsStopSays) {
  open();
  startMatch();
  AIvsAIControlPanel& panel = *screen->controlPanel();
  EXPECT_EQ(panel.speedText(), "1.0x");
  panel.speedSlider()->dragTo(4.0);
  // The multiplier stretches durations, so it is the reciprocal of the speed: 4.0x gives 1 / 4 =
  // 0.25 and 0.5x gives 1 / 0.5 = 2.0. These are powers of two and exact in a double, so plain
  // equality is enough.
  EXPECT_EQ(AnimationConfig::instance().speedMultiplier(), 0.25);
  EXPECT_EQ(panel.speedText(), "4.0x");
  panel.speedSlider()->dragTo(0.5);
  EXPECT_EQ(AnimationConfig::instance().speedMultiplier(), 2.0);
  EXPECT_EQ(panel.speedText(), "0.5x");
  // A multiplier set elsewhere shows at the nearest stop with its own speed.
  AnimationConfig::instance().setSpeedMultiplier(0.0625);
  // 1 / 0.0625 is 16. The slider, left at 0.5 above, moves to its 4.0 stop, while the label
  // reports the true speed and not the stop's.
  EXPECT_EQ(panel.speedSlider()->value(), 4.0);
  EXPECT_EQ(panel.speedText(), "16.0x");
}

TEST_F(AIvsAIScreenTest, TheDebugOverlayBoxSwitchesTheSelectionStatesOverlay) {
  open();
  UnifiedGameController& controller = startMatch();
  QCheckBox& box = *screen->controlPanel()->debugOverlayBox();
  EXPECT_TRUE(box.isChecked());
  box.click();
  EXPECT_FALSE(controller.state->showDebugOverlay);
  box.setCheckState(Qt::PartiallyChecked);
  EXPECT_TRUE(controller.state->showDebugOverlay) << "an undetermined value sets it on";
}

TEST_F(AIvsAIScreenTest, EveryLogLineOfTheMatchIsStampedIntoItsBattleLogAndNoneAfterItsEnd) {
  open();
  UnifiedGameController& first = startMatch();
  log::info("[Spectator] a line of the match");
  EXPECT_EQ(first.consoleLog.back(), "[09:05:03.007] [Spectator] a line of the match");
  const std::size_t kept = first.consoleLog.size();
  // Counting the line, and not only looking at the last entry, catches a match that listens to the
  // log twice.
  EXPECT_EQ(
      std::count(first.consoleLog.begin(), first.consoleLog.end(), "[09:05:03.007] [Spectator] a line of the match"),
      1);

  screen->newGame();
  log::info("[Spectator] after the match");
  EXPECT_EQ(first.consoleLog.size(), kept);
}

// --- Game over and the next match -------------------------------------------------------------------

TEST_F(AIvsAIScreenTest, TheBannersCancelStopsTheCountdownAndNoMatchFollows) {
  open();
  tap(screen->setupPage()->autoRestartSwitch());
  UnifiedGameController& controller = startMatch();
  endMatch(controller);
  // Still the full 10, because endMatch() lets only 200 ms pass after the game is over and the
  // first second hasn't gone by.
  EXPECT_EQ(controller.autoRestartCountdown, 10);
  ASSERT_NE(banner(), nullptr);
  EXPECT_TRUE(banner()->hasButton(GameResultButton::cancelCountdown));
  EXPECT_TRUE(banner()->hasButton(GameResultButton::copyLogs));
  banner()->press(GameResultButton::cancelCountdown);
  // Twelve seconds run past the ten of the countdown, so a restart that was still pending would
  // have built a second controller by now.
  wait(12000);
  EXPECT_EQ(built.size(), 1u);
  EXPECT_EQ(screen->controller(), &controller);
}

TEST_F(AIvsAIScreenTest, NewGameDuringTheCountdownEndsItAndShowsTheSetupPageWithTheChoicesKept) {
  open();
  tap(screen->setupPage()->autoRestartSwitch());
  tap(screen->setupPage()->selector(Player::player1)->randomSwitch());
  UnifiedGameController& controller = startMatch();
  endMatch(controller);
  ASSERT_NE(banner(), nullptr);
  banner()->press(GameResultButton::restart);
  EXPECT_TRUE(controller.isDisposed);
  // Checked beside isDisposed because a timer that outlived its match would start a new one from
  // the set-up page.
  EXPECT_FALSE(controller.autoRestartTimer.has_value());
  EXPECT_EQ(screen->view(), AIvsAIUnifiedScreen::View::setup);
  wait(12000);
  EXPECT_EQ(built.size(), 1u) << "the countdown ended with its match";
  EXPECT_TRUE(screen->choices().autoRestart);
  EXPECT_TRUE(screen->choices().randomPlayer1);
}

TEST_F(AIvsAIScreenTest, AnAutoRestartDisposesOfTheOldMatchFirstAndKeepsTheSwitchedVision) {
  open();
  tap(screen->setupPage()->autoRestartSwitch());
  UnifiedGameController& first = startMatch();
  // The vision is switched on the running match, not on the set-up page. The next match can have
  // it only if the host carries it over from the old controller's state, and the last check shows
  // that it also becomes the stored choice.
  first.state->setVisionMode(SpectatorVisionMode::player2Vision);
  endMatch(first);
  wait(UnifiedGameController::kAutoRestartSeconds * 1000);
  settle(600);
  ASSERT_EQ(built.size(), 2u);
  EXPECT_EQ(events, (Lines{"build", "build"}));
  EXPECT_TRUE(first.isDisposed);
  EXPECT_EQ(screen->view(), AIvsAIUnifiedScreen::View::match);
  EXPECT_EQ(screen->controller(), built.back().get());
  EXPECT_EQ(built.back()->state->visionMode, SpectatorVisionMode::player2Vision);
  EXPECT_EQ(screen->choices().visionMode, SpectatorVisionMode::player2Vision);
}

TEST_F(AIvsAIScreenTest, NewGameWhileTheMatchIsStartingLeavesItsStartNothingToDo) {
  poolDelayMs = 500;
  open();
  tap(screen->setupPage()->startButton());
  // The pool arrives 500 ms after the tap. New Game comes at 100 ms, in the middle of loading, and
  // the checks at 900 ms, well after the pool has been delivered to a start that no longer counts.
  settle(100);
  EXPECT_EQ(screen->view(), AIvsAIUnifiedScreen::View::loading);
  EXPECT_EQ(screen->titleText(), "AI vs AI");
  screen->newGame();
  settle(800);
  EXPECT_EQ(screen->view(), AIvsAIUnifiedScreen::View::setup);
  ASSERT_EQ(built.size(), 1u);
  EXPECT_TRUE(built.front()->isLoading) << "the disposed match was never initialised";
  EXPECT_EQ(screen->choices().visionMode, SpectatorVisionMode::showAll);
}

// --- Failures ---------------------------------------------------------------------------------------

TEST_F(AIvsAIScreenTest, AFailedStartShowsItsErrorAndRetryDisposesOfItBeforeTheNext) {
  // The two rows fail at different steps: with an empty pool the source succeeds and the
  // controller can't initialise, while in the other row the source itself throws. text needs to be
  // only a part of the message shown.
  struct Case {
    const char* name;
    bool emptyPool;
    bool poolFails;
    const char* text;
  };
  for (const Case& c : {Case{"the controller fails", true, false, "Failed to initialize"},
                        Case{"the catalogue fails", false, true, "database is locked"}}) {
    SCOPED_TRACE(c.name);
    // Emptied for each row so that front() is this row's failed controller and the first "build"
    // isn't judged against a controller from the row before.
    built.clear();
    events.clear();
    pool = c.emptyPool ? std::vector<CardRef>{} : test::smallMatchPool();
    poolFails = c.poolFails;
    open();
    tap(screen->setupPage()->startButton());
    settle(400);
    EXPECT_EQ(screen->view(), AIvsAIUnifiedScreen::View::error);
    EXPECT_EQ(screen->titleText(), "AI vs AI - Error");
    EXPECT_TRUE(screen->errorViewText().contains(c.text)) << screen->errorViewText().toStdString();

    // The sources are repaired while the error view is up; Retry asks them again on the same
    // screen, so it gets the good pool.
    pool = test::smallMatchPool();
    poolFails = false;
    tap(screen->errorView()->primaryButton());
    settle(400);
    EXPECT_EQ(events, (Lines{"build", "build"}));
    EXPECT_TRUE(built.front()->isDisposed);
    EXPECT_EQ(screen->view(), AIvsAIUnifiedScreen::View::match);
  }
}

}  // namespace
}  // namespace zv
