/*
 * Drives a real UnifiedGameController through its handlers and the callback slots it fills in the
 * engine, then checks what reaches the screen, the audio port, the log and the peer. start()
 * initialises a controller first and attaches the fake screen afterwards, so the screen and sound
 * records begin after initialisation. run() starts a coroutine on the shared virtual clock and
 * hands back the time it took, unset while it still waits. Timing tests advance to one millisecond
 * before the expected end, then one more. Where the turn loop would be waiting, tests put its
 * current unit and completers in place by hand.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/async/task_scope.h"
#include "core/async/virtual_scheduler.h"
#include "core/async/wait.h"
#include "core/log/log_capture.h"
#include "game/ai/controller/ai_controller.h"
#include "game/game_state.h"
#include "game/network/game_action_message.h"
#include "game/unified/unified_game_controller.h"
#include "support/fake_presenter.h"
#include "support/match_builder.h"

namespace zv {
namespace {

using test::castleCard;
using test::itemCard;
using test::unitCard;

// The sound spots the controller played, in order.
class WiringAudio final : public MatchAudioPort {
 public:
  // Taken by value, so the string lives in the coroutine frame however late the body runs.
  Task<void> playSpot(std::string spot) override {
    spots.push_back(std::move(spot));
    co_return;
  }
  // Leaves no entry, so a change of music context never disturbs an exact comparison of the spots.
  Task<void> setMusicContext(std::string) override { co_return; }
  // Writes a marker into the same list as the spots, which lets a test assert that the music stops
  // before the result sound plays.
  Task<void> stopMusic() override {
    spots.push_back("(music stops)");
    co_return;
  }
  std::vector<std::string> spots;
};

// Starts from a unit card and turns it into a relic by changing the type and dropping the stats.
// The id comes from the name: "Orb" becomes "relic_Orb".
CardRef wiringRelic(const std::string& name) {
  return unitCard(name).id("relic_" + name).card([](CardModel& card) {
    card.type = "relic";
    card.stats.reset();
  });
}

// Gives 35 cards: 25 units, 4 items, and two each of heroes, castles and relics. Ids are built
// from a prefix and a number or name, such as "unit_0" or "hero_Alder", so they stay unique.
std::vector<CardRef> wiringCatalogue() {
  std::vector<CardRef> cards;
  for (int i = 0; i < 25; ++i) cards.push_back(unitCard("Unit " + std::to_string(i)).id("unit_" + std::to_string(i)));
  for (int i = 0; i < 4; ++i) cards.push_back(itemCard("Item " + std::to_string(i)).id("item_" + std::to_string(i)));
  for (const char* name : {"Alder", "Birch"}) cards.push_back(unitCard(name).id(std::string("hero_") + name).hero());
  cards.push_back(castleCard("Keep").id("castle_keep"));
  cards.push_back(castleCard("Tower").id("castle_tower"));
  cards.push_back(wiringRelic("Orb"));
  cards.push_back(wiringRelic("Crown"));
  return cards;
}

// Player1 is the person and player2 the computer; tests that speak of "the person" rely on that.
GameModeConfig wiringHumanAgainstComputer() {
  GameModeConfig config = game_modes::debugGameplay(DebugGameplayChoices{.humanPlayer = Player::player1});
  // Grass everywhere, so that a test's cells mean only what it puts on them.
  config.customMap = true;
  return config;
}

// The host plays player1. The two names may be equal, so nothing may tell the sides apart by name.
GameModeConfig wiringLanHost(const std::string& local, const std::string& peer) {
  GameModeConfig config = game_modes::lanHost(local, peer);
  config.customMap = true;
  return config;
}

// One initialised controller on a virtual clock with a fake screen; the tests drive its handlers
// and the engine slots it filled.
class WiringFixture : public ::testing::Test {
 protected:
  // The screen goes first because it was built on a reference to the controller. Disposal then
  // ends the controller's waits, and running the scheduler dry lets the woken coroutines finish
  // while the fixture's members still exist.
  void TearDown() override {
    screen.reset();
    if (controller) controller->dispose();
    scheduler.runUntilIdle();
  }

  // May be called several times in one test: the former screen and controller are taken down in
  // the same order as in TearDown. The captured log is not emptied, so logged() also finds lines
  // from earlier starts.
  UnifiedGameController& start(GameModeConfig config) {
    screen.reset();
    if (controller) controller->dispose();
    controller = std::make_unique<UnifiedGameController>(
        std::move(config), scheduler,
        UnifiedGameControllerOptions{
            .gameManager = GameManagerOptions{.logSink = logSink, .sound = makeSilentVfxSound()}, .audio = audio});
    // Set before initialize() so that whatever initialisation draws from the seed comes out the
    // same in each run.
    controller->randomSeed = 7;
    runToCompletion(scheduler, controller->initialize(wiringCatalogue()));
    // The message is dereferenced only when the check fails, which is exactly when it is set.
    EXPECT_FALSE(controller->errorMessage) << *controller->errorMessage;
    // Attached after initialisation, so nothing shown or sent before this point lands in the
    // screen's lists.
    screen = std::make_unique<test::FakePresenter>(*controller);
    // Drops the sounds of the match's start; tests compare the whole list and would otherwise find
    // them at its front.
    audio->spots.clear();
    return *controller;
  }

  // The reference belongs to the controller of the latest start() and must not be kept across
  // another one.
  GameState& match() { return *controller->gameManager->gameState; }
  TurnManager& turns() { return *controller->gameManager->turnManager; }

  // Starts `task` and answers the virtual time it took once it has ended; unset while it runs.
  std::shared_ptr<std::optional<std::int64_t>> run(Task<void> task) {
    // Two levels: the pointer is set from the outset, while the optional inside stays empty until
    // the task ends. `*took` therefore asks whether it has ended and `**took` is the milliseconds;
    // a task that ended at once holds 0, which still counts as ended.
    auto took = std::make_shared<std::optional<std::int64_t>>();
    // The lambda captures nothing and takes all it needs as parameters. Parameters are kept in the
    // coroutine frame, whereas captures would die with the temporary closure while the task still
    // waits.
    tasks.spawn(
        [](Task<void> inner, Scheduler& clock, std::shared_ptr<std::optional<std::int64_t>> out) -> Task<void> {
          const std::int64_t begun = clock.now();
          co_await std::move(inner);
          *out = clock.now() - begun;
        }(std::move(task), scheduler, took),
        "wiring test");
    // Runs the task up to its first real wait without moving the clock. A task with nothing to
    // wait for has thus already ended with 0 when run() returns.
    scheduler.runMicrotasks();
    return took;
  }

  // Looks for a part of a line, not a whole one, in everything captured since the fixture was
  // made.
  bool logged(const std::string& part) const {
    return std::any_of(logSink->lines.begin(), logSink->lines.end(),
                       [&part](const auto& line) { return line.text.find(part) != std::string::npos; });
  }

  // A unit of the side on the cell, made from a plain card of move 2.
  UnitRef put(Player owner, Position cell, CardRef card = unitCard("Knight").move(2)) {
    // The default card is built anew on each call, so two units put down without a card of their
    // own do not share one. A refused cell fails the test, but the unit is still returned.
    auto unit = std::make_shared<UnitOnBoard>(card, match().generateInstanceId("unit"), owner, cell);
    EXPECT_TRUE(match().placeUnit(unit, cell));
    return unit;
  }

  // Declared first and so destroyed last: the controller and the task scope below both work on
  // this clock.
  VirtualScheduler scheduler;
  std::shared_ptr<log::CapturingSink> logSink = std::make_shared<log::CapturingSink>();
  std::shared_ptr<WiringAudio> audio = std::make_shared<WiringAudio>();
  std::unique_ptr<UnifiedGameController> controller;
  std::unique_ptr<test::FakePresenter> screen;
  // Declared last and so destroyed first, before the controller and screen that its coroutines may
  // refer to.
  TaskScope tasks;
};

// --- Wiring ------------------------------------------------------------------------------------------

TEST_F(WiringFixture, InitialisationFillsTheEngineSlotsTheControllerAnswers) {
  start(wiringHumanAgainstComputer());
  TurnManager& loop = turns();
  EXPECT_TRUE(loop.onPhaseAnnouncement && loop.onPhaseChanged && loop.onZephynShift && loop.onPlayerTurnStart &&
              loop.onTurnStartEffects && loop.onEndOfTurn && loop.onDiscardToHandLimit && loop.onSyncUnitOverlays &&
              loop.onBattlePhaseEnd && loop.isCurrentPlayerAI && loop.isPlayerAI && loop.onAIMainPhase &&
              loop.onAIBattleUnit && loop.onBattleTurnStart && loop.onWaitingForBattleAction &&
              loop.waitForAnimations && loop.onLog);
  EXPECT_TRUE(controller->gameManager->onDrawNotification && controller->gameManager->onGameStarted);
  EXPECT_TRUE(controller->gameManager->spellEffectExecutor->onPokerGambit);
  EXPECT_TRUE(controller->p2AIController->moveUnitAnimated);
  EXPECT_TRUE(controller->movementAnimator);
  EXPECT_TRUE(logged("[UnifiedGameController] wireCallbacks complete"));
  // Checks the answers and not just that the slot is filled: the person's side must not be taken
  // for a computer.
  EXPECT_FALSE(loop.isPlayerAI(Player::player1));
  EXPECT_TRUE(loop.isPlayerAI(Player::player2));
}

// --- Overlays ----------------------------------------------------------------------------------------

TEST_F(WiringFixture, EachOverlayLastsItsTimeOverTheSpeedFactor) {
  // One overlay and its expected length: `show` starts it, `showing` reads the controller field
  // that tells it is up, and `ms` is the time after the speed factor has been applied.
  struct Case {
    const char* name;
    double speed;
    std::function<Task<void>(UnifiedGameController&)> show;
    std::function<bool(const UnifiedGameController&)> showing;
    std::int64_t ms;
  };
  const auto banner = [](UnifiedGameController& c) { return c.showPhaseAnnouncement(GamePhase::mainPhase); };
  const auto bannerShown = [](const UnifiedGameController& c) { return c.announcingPhase.has_value(); };
  // The three timings add up to 700 ms and the popup lasts 900, so 200 ms come on top of them. At
  // speed 2 the whole sum is halved to 450, the extra part included.
  const auto popup = [](UnifiedGameController& c) {
    NotificationPopupConfig timing;
    timing.fadeInMs = 100;
    timing.holdMs = 500;
    timing.fadeOutMs = 100;
    return c.showDrawNotification(DrawVfxInfo{.sourceCardName = "Scholar", .popupConfig = timing}, Player::player1);
  };
  const auto popupShown = [](const UnifiedGameController& c) { return c.activeDrawNotification.has_value(); };
  // Times are divided by the factor: the 2000 ms banner takes 2000 / 16 = 125, and a factor below
  // 1 stretches, so the intro's 13600 at 0.5 stands for 6800 at normal speed.
  const std::vector<Case> cases = {
      {"banner", 1, banner, bannerShown, 2000},
      {"banner at 16", 16, banner, bannerShown, 125},
      {"shift", 1, [](UnifiedGameController& c) { return c.showZephynShift(true); },
       [](const UnifiedGameController& c) { return c.showingZephynShift == true; }, 1500},
      {"intro at 0.5", 0.5, [](UnifiedGameController& c) { return c.showPreBattleIntro(); },
       [](const UnifiedGameController& c) { return c.showingPreBattleIntro; }, 13600},
      {"relic", 1, [](UnifiedGameController& c) { return c.showRelicActivation(); },
       [](const UnifiedGameController& c) { return c.relicActivationActive; }, 2000},
      {"draw popup", 1, popup, popupShown, 900},
      {"draw popup at 2", 2, popup, popupShown, 450},
      {"draw popup of default timing", 1,
       [](UnifiedGameController& c) { return c.showDrawNotification(DrawVfxInfo{}, Player::player2); }, popupShown,
       2100},
  };
  start(wiringHumanAgainstComputer());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Changed on the running controller, so the factor has to be read when an overlay starts and
    // not be kept from initialisation.
    controller->config.speedFactor = c.speed;
    const auto took = run(c.show(*controller));
    EXPECT_TRUE(c.showing(*controller));
    // Both sides of the limit are checked: one millisecond early the overlay still shows, and on
    // the exact millisecond its task ends and the field is cleared. Each overlay is thus gone
    // before the next case, which matters because a banner already showing would not be shown
    // again.
    scheduler.advanceBy(c.ms - 1);
    EXPECT_FALSE(*took);
    EXPECT_TRUE(c.showing(*controller));
    scheduler.advanceBy(1);
    EXPECT_EQ(*took, c.ms);
    EXPECT_FALSE(c.showing(*controller));
  }
  // One entry per case in table order. The last one ends after the space because a default
  // DrawVfxInfo has no card name.
  EXPECT_EQ(screen->shown, (std::vector<std::string>{"banner mainPhase", "banner mainPhase", "shift sun", "intro",
                                                     "relic", "draw Scholar", "draw Scholar", "draw "}));
}

TEST_F(WiringFixture, QuietPhasesAndTheBannerAlreadyShownReturnAtOnce) {
  start(wiringHumanAgainstComputer());
  for (GamePhase phase : {GamePhase::drawPhase, GamePhase::standbyPhase, GamePhase::endPhase, GamePhase::preCombatPhase,
                          GamePhase::postCombatPhase}) {
    SCOPED_TRACE(kGamePhaseTable.name(phase));
    // Taken anew for each phase, to show that a quiet phase does not even notify the listeners.
    const int notified = screen->notifications;
    EXPECT_EQ(*run(controller->showPhaseAnnouncement(phase)), 0);
    EXPECT_FALSE(controller->announcingPhase);
    EXPECT_EQ(screen->notifications, notified);
  }
  // Kept running while the same phase is announced once more: the second call returns with 0 and
  // leaves the first banner its full 2000 ms.
  const auto first = run(controller->showPhaseAnnouncement(GamePhase::battlePhase));
  EXPECT_EQ(controller->announcingPlayerName, match().getCurrentPlayerState().name);
  EXPECT_EQ(*run(controller->showPhaseAnnouncement(GamePhase::battlePhase)), 0) << "the same banner shows";
  scheduler.advanceBy(2000);
  ASSERT_TRUE(*first);
  // With the first banner gone, the same phase is announced in full again. What counts is the
  // banner on the screen now, not the last one shown.
  const auto again = run(controller->showPhaseAnnouncement(GamePhase::battlePhase));
  EXPECT_EQ(controller->announcingPhase, GamePhase::battlePhase);
  scheduler.advanceBy(2000);
  EXPECT_EQ(*again, 2000);
}

TEST_F(WiringFixture, TheScreenEndsItsOverlaysEarlyAndTheirTimersGo) {
  start(wiringHumanAgainstComputer());
  screen->endOverlaysEarly = true;
  // The count before the overlays is the measure: finding it unchanged afterwards shows that an
  // overlay ended early takes its timer with it and leaves nothing to fire into a later overlay.
  const std::size_t timers = scheduler.pendingOneShotTimers();
  EXPECT_EQ(*run(controller->showPhaseAnnouncement(GamePhase::mainPhase)), 0);
  EXPECT_EQ(*run(controller->showPreBattleIntro()), 0);
  EXPECT_EQ(*run(controller->showDrawNotification(DrawVfxInfo{}, Player::player1)), 0);
  EXPECT_FALSE(controller->announcingPhase || controller->showingPreBattleIntro || controller->activeDrawNotification);
  EXPECT_EQ(scheduler.pendingOneShotTimers(), timers);
  // A late early end changes nothing.
  controller->onAnnouncementComplete();
  controller->onDrawNotificationComplete();
  // The completer is already completed when the two calls above arrive, so the handlers have to
  // bear a second completion.
  EXPECT_TRUE(controller->announcementCompleter->isCompleted());
}

TEST_F(WiringFixture, ASecondShiftWaitsForTheFirstAndKeepsItsOwnState) {
  start(wiringHumanAgainstComputer());
  // The first shift runs from 0 to 1500 ms. The second is asked for at 500, waits until 1500 and
  // shows until 3000, so its task takes 3000 - 500 = 2500 ms.
  const auto first = run(controller->showZephynShift(true));
  scheduler.advanceBy(500);
  const auto second = run(controller->showZephynShift(false));
  scheduler.advanceBy(999);
  EXPECT_EQ(controller->showingZephynShift, true);
  scheduler.advanceBy(1);
  EXPECT_TRUE(*first);
  // At 1500 the first one's clean-up and the second one's start fall together. Were the field
  // cleared without regard to whose state it holds, the second shift would vanish here.
  EXPECT_EQ(controller->showingZephynShift, false) << "the first's end leaves the second's state";
  scheduler.advanceBy(1499);
  EXPECT_EQ(controller->showingZephynShift, false);
  scheduler.advanceBy(1);
  EXPECT_EQ(*second, 2500);
  EXPECT_EQ(controller->showingZephynShift, std::nullopt);
}

TEST_F(WiringFixture, WithoutRelicsTheRelicActivationReturnsAtOnce) {
  start(wiringHumanAgainstComputer());
  // Both sides lose their relic, since the catalogue holds relics and start() may have dealt them.
  match().player1.relicCard = nullptr;
  match().player2.relicCard = nullptr;
  EXPECT_EQ(*run(controller->showRelicActivation()), 0);
  EXPECT_TRUE(std::find(screen->shown.begin(), screen->shown.end(), "relic") == screen->shown.end());
}

TEST_F(WiringFixture, TheWaitForTheScreenReturnsWhenNothingShowsAndGivesUpAfterFifteenSeconds) {
  start(wiringHumanAgainstComputer());
  EXPECT_FALSE(controller->isAnyAnimationActive());
  EXPECT_EQ(*run(controller->waitForAllAnimationsAndOverlays()), 0);
  EXPECT_FALSE(logged("Animation wait timed out"));

  // A banner that ends by itself ends the wait at the next poll after it.
  const auto banner = run(controller->showPhaseAnnouncement(GamePhase::mainPhase));
  EXPECT_TRUE(controller->isAnyAnimationActive());
  // Still waiting behind the banner, so the optional is empty; the wait itself goes on in the task
  // scope though its result is not kept.
  EXPECT_EQ(*run(controller->waitForAllAnimationsAndOverlays()), std::nullopt);
  scheduler.advanceBy(2000);
  EXPECT_TRUE(*banner);

  // Set by hand with nothing that would ever clear it, so only the time limit can end this wait.
  controller->showActivationOverlay = true;
  const auto stuck = run(controller->waitForAllAnimationsAndOverlays());
  scheduler.advanceBy(14999);
  EXPECT_FALSE(*stuck);
  // The wait looks at the screen in steps, so it may end a little after the limit. The clock goes
  // to 14999 + 200 = 15199 ms, which covers the next step, and the measured time must lie between
  // 15000 and 15100.
  scheduler.advanceBy(200);
  ASSERT_TRUE(*stuck);
  EXPECT_GE(**stuck, 15000);
  EXPECT_LE(**stuck, 15100);
  // The warning lists each state it waited on, and the one stuck flag stands out as true. The text
  // is matched word for word, so a new kind of overlay in the list changes this expectation too.
  EXPECT_TRUE(
      logged("[UnifiedGameController] WARNING: Animation wait timed out after 15s, proceeding with phase "
             "transition anyway. Active: announcingPhase=null, showActivationOverlay=true, "
             "showingZephynShift=null, showingPreBattleIntro=false, relicActivationActive=false, "
             "activeDrawNotification=false, animationQueue=[], movementAnimating=false"));
}

TEST_F(WiringFixture, DisposalEndsEveryOverlayWaitAndCancelsItsTimers) {
  start(wiringHumanAgainstComputer());
  // Counted before the waits begin. The check at the end allows fewer, because disposal may also
  // drop timers that were pending from initialisation.
  const std::size_t timers = scheduler.pendingOneShotTimers();
  const auto banner = run(controller->showPhaseAnnouncement(GamePhase::mainPhase));
  const auto shift = run(controller->showZephynShift(false));
  controller->isPaused = true;
  const auto paused = run(controller->waitWhilePaused());
  // The clock does not move from here on, so a result of 0 means that disposal itself woke the
  // task. TearDown disposes of the same controller again, so a second call has to be harmless.
  controller->dispose();
  scheduler.runMicrotasks();
  EXPECT_EQ(*banner, 0);
  EXPECT_EQ(*shift, 0);
  EXPECT_EQ(*paused, 0);
  EXPECT_LE(scheduler.pendingOneShotTimers(), timers);
}

// --- The end of the match --------------------------------------------------------------------------

TEST_F(WiringFixture, TheBoardDecidesAGameOverTheRulesLeaveOpen) {
  start(wiringHumanAgainstComputer());
  // Nothing on the board says who won.
  controller->handleGameOver();
  // A board without a fallen champion or castle falls back to player1 and a bare reason. That
  // differs from both sides falling, which is a draw with no winner.
  EXPECT_EQ(controller->winnerPlayer, Player::player1);
  EXPECT_EQ(controller->gameOverReason, "Game over");

  // A fresh match, because the first one has already recorded its winner.
  start(wiringHumanAgainstComputer());
  match().player1.championUnit = put(Player::player1, {13, 7}, unitCard("Alder").hero());
  match().player1.castleUnit = put(Player::player1, {13, 9}, castleCard("Keep"));
  // Champion and castle are both at 0, and the reason names the champion: the champion is looked
  // at before the castle.
  match().player1.championUnit->hp = 0;
  match().player1.castleUnit->hp = 0;
  controller->handleGameOver();
  EXPECT_EQ(controller->winnerPlayer, Player::player2);
  EXPECT_EQ(controller->winnerName, match().player2.name);
  EXPECT_EQ(controller->gameOverReason, match().player1.name + "'s Champion was defeated!");
}

TEST_F(WiringFixture, ALanHostSendsTheWinnerOnceAndTheSoundFollowsTheSideNotTheName) {
  start(wiringLanHost("Player", "Player"));
  ASSERT_EQ(match().player1.name, match().player2.name) << "two players left at the default name";
  // The host's own castle falls, so the winner is side 2. With equal names, a comparison by name
  // would take the host for the winner and play the victory sound.
  match().player1.castleUnit = put(Player::player1, {13, 9}, castleCard("Keep"));
  match().player1.castleUnit->hp = 0;
  controller->handleGameOver();
  controller->handleGameOver();
  // The third report of the same end, this time through the engine's slot; it must add neither a
  // message nor a sound.
  turns().onPhaseChanged(GamePhase::gameOver);
  // Filtered by type because a LAN host also reports phases, and those messages are not what is
  // counted here.
  std::vector<Json> over;
  for (const Json& message : screen->sent)
    if (message.at("type") == "game_over") over.push_back(message);
  ASSERT_EQ(over.size(), 1u);
  EXPECT_EQ(over[0].at("winner"), 2);
  EXPECT_EQ(over[0].at("reason"), "Player's Castle was destroyed!");
  // The sounds play in tasks of their own, so the list is complete only once the scheduler has run
  // dry.
  scheduler.runUntilIdle();
  EXPECT_EQ(audio->spots, (std::vector<std::string>{"(music stops)", "game_defeat"}));
}

TEST_F(WiringFixture, VictoryDefeatAndADrawEachPlayTheirSound) {
  // `player1Falls` and `player2Falls` say whose castle drops to 0. If both do, nobody wins and the
  // person hears the defeat sound.
  struct Case {
    const char* name;
    bool player1Falls;
    bool player2Falls;
    const char* spot;
  };
  for (const Case& c :
       {Case{"the person wins", false, true, "game_victory"}, Case{"the computer wins", true, false, "game_defeat"},
        Case{"both fall", true, true, "game_defeat"}}) {
    SCOPED_TRACE(c.name);
    start(wiringHumanAgainstComputer());
    match().player1.castleUnit = put(Player::player1, {13, 9}, castleCard("Keep"));
    match().player2.castleUnit = put(Player::player2, {1, 9}, castleCard("Tower"));
    if (c.player1Falls) match().player1.castleUnit->hp = 0;
    if (c.player2Falls) match().player2.castleUnit->hp = 0;
    // Goes through the engine's slot and not handleGameOver(), which shows that entering the
    // gameOver phase is enough to settle the match.
    turns().onPhaseChanged(GamePhase::gameOver);
    scheduler.runUntilIdle();
    EXPECT_EQ(audio->spots, (std::vector<std::string>{"(music stops)", c.spot}));
    if (c.player1Falls && c.player2Falls) {
      EXPECT_EQ(controller->winnerName, "Draw");
      EXPECT_EQ(controller->winnerPlayer, std::nullopt);
    }
  }
}

TEST_F(WiringFixture, TheRestartCountdownStartsOnceForOneGameOver) {
  start(game_modes::aiVsAi(true, nullptr, nullptr, 1.0));
  controller->handleGameOver();
  // Three seconds in, the countdown reads 7. Starting it over on a later report would put it back
  // to its first value, and no time passes between here and the last check.
  scheduler.advanceBy(3000);
  EXPECT_EQ(controller->autoRestartCountdown, 7);
  controller->handleGameOver();
  turns().onPhaseChanged(GamePhase::gameOver);
  EXPECT_EQ(controller->autoRestartCountdown, 7);
}

// --- Sounds and start-of-turn effects -------------------------------------------------------------

TEST_F(WiringFixture, PhasesAndTurnStartsPlayTheirSounds) {
  start(wiringHumanAgainstComputer());
  // Nine phases go in and four sounds come out: mulligan, setup, standby and the two combat border
  // phases are silent. The scheduler runs only after all the calls, so the list also proves that
  // the sounds keep their order.
  for (GamePhase phase :
       {GamePhase::mulligan, GamePhase::setup, GamePhase::standbyPhase, GamePhase::drawPhase, GamePhase::mainPhase,
        GamePhase::preCombatPhase, GamePhase::battlePhase, GamePhase::postCombatPhase, GamePhase::endPhase})
    turns().onPhaseChanged(phase);
  turns().onPlayerTurnStart(Player::player1);
  turns().onPlayerTurnStart(Player::player2);
  scheduler.runUntilIdle();
  EXPECT_EQ(audio->spots, (std::vector<std::string>{"phase_draw", "phase_main", "phase_battle", "phase_end",
                                                    "turn_start_player", "turn_start_opponent"}));
  EXPECT_TRUE(screen->sent.empty()) << "only a LAN host reports its phases";
}

// --- Requests to the screen -----------------------------------------------------------------------

TEST_F(WiringFixture, TheDiscardRequestWaitsForTheScreenWhichSendsTheDiscardedCards) {
  start(wiringHumanAgainstComputer());
  PlayerState& side = match().player1;
  while (side.hand.size() < 8) side.hand.push_back(unitCard("Extra").id("extra_" + std::to_string(side.hand.size())));
  // The names count from zero: these are the last two cards of a hand of eight. Their ids are
  // noted now because the cards leave the hand during the request.
  const std::string sixth = side.hand[6]->id;
  const std::string seventh = side.hand[7]->id;
  std::optional<bool> answer;
  // Goes through run()'s sibling path by hand because this task answers a bool. The reference to
  // `answer` is valid as long as the scheduler is run before the test returns.
  tasks.spawn([](TurnManager& loop, PlayerState* player, std::optional<bool>& out) -> Task<void> {
    out = co_await loop.onDiscardToHandLimit(player);
  }(turns(), &side, answer));
  scheduler.runUntilIdle();
  EXPECT_EQ(answer, true);
  // Eight cards less two leaves the hand limit of six.
  EXPECT_EQ(side.hand.size(), 6u);
  EXPECT_EQ(controller->pendingDiscardPlayer, nullptr);
  ASSERT_EQ(screen->sent.size(), 1u);
  EXPECT_EQ(screen->sent[0].at("action"), "discard");
  // The fake screen discards from the end of the hand, so the last card's id comes first in the
  // list.
  EXPECT_EQ(screen->sent[0].at("card_id"), seventh + "," + sixth);
}

TEST_F(WiringFixture, BroadcastingSendsWhatThereIsAndLogsWhatCannotBeSent) {
  start(wiringHumanAgainstComputer());
  // An empty discard sends nothing at all, not a message with an empty list.
  controller->broadcastDiscard({}, {});
  EXPECT_TRUE(screen->sent.empty());
  // The ids are joined with commas into one string, while the indices stay an array in the order
  // given, neither sorted nor paired up.
  controller->broadcastDiscard({7, 2}, {"a", "b"});
  ASSERT_EQ(screen->sent.size(), 1u);
  EXPECT_EQ(screen->sent[0].at("action"), "discard");
  EXPECT_EQ(screen->sent[0].at("card_id"), "a,b");
  EXPECT_EQ(screen->sent[0].at("discarded_card_indices"), Json::array({7, 2}));
  EXPECT_TRUE(logged("[Network] Broadcasting action: discard (cardIndex=null, cardId=a,b, pos=null"));

  // A local match without an observer has nowhere to send to, and says nothing about it.
  screen.reset();
  controller->broadcastLocalAction(GameActionMessage::endPhase());
  EXPECT_FALSE(logged("onLocalAction is NULL"));
}

TEST_F(WiringFixture, ANetworkedMatchWithoutItsSenderWarnsOfEachMessage) {
  start(wiringLanHost("Host", "Guest"));
  screen.reset();
  // Emptied by hand, so the message surely has no way out. The peer would wait for it in vain,
  // hence a warning here where a local match stays silent.
  controller->onLocalAction = nullptr;
  controller->broadcastLocalAction(GameActionMessage::endPhase());
  EXPECT_TRUE(logged("[Network] WARNING: broadcastLocalAction called but onLocalAction is NULL! Message: game_action"));
}

TEST_F(WiringFixture, ALanHostReportsEachPhaseWithTheCurrentPlayer) {
  start(wiringLanHost("Host", "Guest"));
  // Differs from the host's own number 1, so the report must name the side whose turn it is and
  // not the sender.
  match().currentPlayer = Player::player2;
  turns().onPhaseChanged(GamePhase::mainPhase);
  ASSERT_EQ(screen->sent.size(), 1u);
  EXPECT_EQ(screen->sent[0].at("type"), "phase_change");
  EXPECT_EQ(screen->sent[0].at("phase"), "mainPhase");
  EXPECT_EQ(screen->sent[0].at("current_player"), 2);
}

TEST_F(WiringFixture, ARemoteTurnRoutedToTheLocalSideIsNotWaitedOnAndNotSkipped) {
  start(wiringLanHost("Host", "Guest"));
  match().currentPlayer = Player::player1;
  // The host would be waiting for a peer that knows of no turn to play, a deadlock. The call must
  // return with 0 and say so in the log.
  EXPECT_EQ(*run(controller->processRemoteMainPhase()), 0);
  EXPECT_TRUE(
      logged("processRemoteMainPhase called for LOCAL player's turn. localPlayerNumber=1, currentPlayer=1, "
             "networkMode=NetworkMode.lanHost. Skipping to prevent deadlock."));

  const UnitRef mine = put(Player::player1, {10, 7});
  turns().currentBattleUnit = mine;
  // Returning early must not end the turn either: no line says that the unit waits, and no banner
  // for a remote player stays up.
  EXPECT_EQ(*run(controller->processRemoteBattleUnit(mine)), 0);
  EXPECT_TRUE(logged("Not waiting on the peer for it."));
  EXPECT_FALSE(logged(mine->card->name + " waits")) << "the unit is its owner's to play";
  EXPECT_FALSE(controller->remoteActingBanner);
}

TEST_F(WiringFixture, AnEffectNotificationShowsAsAGoldDrawPopup) {
  start(wiringHumanAgainstComputer());
  // Calls the slot directly, as a resolving effect would. The JSON gives only the fade-in and the
  // hold, so the fade-out keeps its default.
  controller->gameManager->chainController->effectResolver.onSpecialNotification(
      unitCard("Oracle"), Position{4, 5}, "Draws a card", Json{{"fade_in_ms", 100}, {"hold_ms", 200}}, Player::player2);
  scheduler.runMicrotasks();
  ASSERT_TRUE(controller->activeDrawNotification);
  const DrawVfxInfo& info = *controller->activeDrawNotification;
  EXPECT_EQ(info.vfxId, "card_draw_gold");
  EXPECT_EQ(info.sourceCardName, "Oracle");
  EXPECT_EQ(info.description, "Draws a card");
  EXPECT_EQ(info.position, (Position{4, 5}));
  ASSERT_TRUE(info.popupConfig);
  // Given fade-in 100 and hold 200, default fade-out 300, and the 200 ms that come on top of any
  // popup: 800 in all.
  EXPECT_EQ(UnifiedGameController::drawNotificationMs(info), 100 + 200 + 300 + 200);
  EXPECT_EQ(controller->drawNotificationPlayerName, match().player2.name);
}

TEST_F(WiringFixture, AGambitBetweenTwoComputersOnlyShowsItsOutcome) {
  start(game_modes::aiVsAi(false, nullptr, nullptr, 1.0));
  std::optional<PokerGambitDialogResult> answer;
  tasks.spawn([](SpellEffectExecutor& spells, std::optional<PokerGambitDialogResult>& out) -> Task<void> {
    // Made before the wait: the dialog's answer is all the wait is about.
    Task<PokerGambitDialogResult> pending = spells.onPokerGambit(PokerGambitState{});
    out = co_await std::move(pending);
  }(*controller->gameManager->spellEffectExecutor, answer));
  scheduler.runUntilIdle();
  // The screen is asked once although no person plays, and the effect still gets the answer it
  // needs to go on.
  EXPECT_EQ(screen->gambitRequests, 1);
  EXPECT_TRUE(answer);
}

// --- Computer turns -------------------------------------------------------------------------------

TEST_F(WiringFixture, APausedComputerTurnWaitsAndResumesWithinAPoll) {
  start(wiringHumanAgainstComputer());
  controller->isPaused = true;
  const auto waited = run(controller->waitWhilePaused());
  // Paused for 1050 ms, then resumed. The wait checks the flag in steps of at most 100 ms, so it
  // ends by 1050 + 100 = 1150.
  scheduler.advanceBy(1050);
  EXPECT_FALSE(*waited);
  controller->isPaused = false;
  scheduler.advanceBy(100);
  ASSERT_TRUE(*waited);
  EXPECT_LE(**waited, 1150);
}

TEST_F(WiringFixture, AScenarioWithItsComputerOffLetsEachComputerUnitWait) {
  auto scenario = std::make_shared<ScenarioDefinition>();
  scenario->id = "quiet";
  scenario->name = "Quiet";
  scenario->aiEnabled = false;
  GameModeConfig config = wiringHumanAgainstComputer();
  config.scenario = scenario;
  start(config);
  // Phase, current unit, waiting flag and completer together are the state of a turn loop that
  // waits for a battle action. Completing the completer is how a unit's turn is ended.
  match().phase = GamePhase::battlePhase;
  const UnitRef unit = put(Player::player2, {3, 7});
  turns().currentBattleUnit = unit;
  turns().isWaitingForBattleAction = true;
  turns().battleActionCompleter.emplace();
  const auto turn = run(controller->processAIBattleUnit(unit));
  // The unit waits after a pause of 100 ms, not at once: at 99 ms neither the handler nor the
  // unit's turn has ended.
  scheduler.advanceBy(99);
  EXPECT_FALSE(*turn);
  EXPECT_FALSE(turns().battleActionCompleter->isCompleted());
  scheduler.advanceBy(1);
  EXPECT_EQ(*turn, 100);
  EXPECT_TRUE(turns().battleActionCompleter->isCompleted()) << "the unit waits";
}

// A networked computer's attack: the peer keeps the attacker's turn open only while it may still walk,
// and one "skip_battle" too many there would end the next unit's turn unplayed.
TEST_F(WiringFixture, ANetworkedComputerClosesThePeersTurnAfterAnAttackOnlyWhenItStayedOpen) {
  // `move` decides whether the unit could still walk after its attack, and `sent` is the exact
  // list of actions the peer receives.
  struct Case {
    const char* name;
    int move;
    std::vector<std::string> sent;
  };
  const std::vector<Case> cases = {
      {"a unit that cannot walk", 0, {"attack"}},
      {"a unit that may still walk", 2, {"attack", "skip_battle"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GameModeConfig config = game_modes::onlineBotTest(nullptr, Player::player2, "ws://x");
    config.customMap = true;
    start(config);
    match().phase = GamePhase::battlePhase;
    match().currentPlayer = Player::player2;
    const UnitRef attacker = put(Player::player2, {5, 7}, unitCard("Lancer").move(c.move).stats([](CardStats& stats) {
      stats.slashAtk = 3;
      stats.basicAttackManifests = {"slash"};
    }));
    const UnitRef target = put(Player::player1, {6, 7}, unitCard("Target").hp(9));
    // Worked out after both units are placed, so that player2's vision takes in the target.
    match().calculateVision(Player::player2);
    turns().currentBattleUnit = attacker;
    turns().isWaitingForBattleAction = true;
    turns().battleActionCompleter.emplace();
    const auto turn = run(controller->processAIBattleUnit(attacker));
    scheduler.runUntilIdle();
    // These two are asserted first because a list of sent actions says nothing about a turn that
    // never ended or held no attack.
    ASSERT_TRUE(*turn);
    ASSERT_TRUE(attacker->hasAttacked);
    EXPECT_LT(target->hp, 9);
    // With move 0 the attack alone ends the turn on the peer's side, so nothing follows. With move
    // 2 the peer still holds the turn open and needs the "skip_battle".
    EXPECT_EQ(screen->sentActions(), c.sent);
  }
}

// --- The waits a person ends ----------------------------------------------------------------------

TEST_F(WiringFixture, ThePersonCanPassAWindowAndEndTheirStandby) {
  start(wiringHumanAgainstComputer());
  controller->passResponse();
  // A pass without an open window is reported to the person instead of being dropped.
  ASSERT_EQ(screen->errors.size(), 1u) << "no window is open";

  // Takes the place of the loop's wait for the end of standby, which endStandby() completes.
  turns().phaseEndCompleter.emplace();
  controller->endStandby();
  EXPECT_TRUE(turns().phaseEndCompleter->isCompleted());
}

// The person's main phase with a quick spell in hand that a phase point's window offers.
void holdAQuickSpellInTheMainPhase(GameState& state) {
  state.currentPlayer = Player::player1;
  state.phase = GamePhase::mainPhase;
  // Put at the back of the hand, where a test can find it again to see that it was not played.
  state.player1.hand.push_back(
      makeCardRef(CardModel{.id = "spell_flash_step",
                            .name = "Flash Step",
                            .type = "spell",
                            .effects = {CardEffect{.trigger = "quick", .effect = "draw", .value = 1}}}));
}

TEST_F(WiringFixture, AQuickSpellAtAPhasePointIsOfferedToThePersonUntilTheyPass) {
  start(wiringHumanAgainstComputer());
  holdAQuickSpellInTheMainPhase(match());
  ASSERT_TRUE(controller->gameManager->responseManager->openPhaseResponseWindow(PhaseResponsePoint::mainPhaseStart));
  // The offers are read from the open window, and screenFacts() must agree with them before and
  // after the pass.
  const std::vector<ActivatableEffectRef> offers = controller->localResponseOffers();
  ASSERT_EQ(offers.size(), 1u);
  EXPECT_EQ(offers.front()->sourceCard->name, "Flash Step");
  EXPECT_TRUE(controller->screenFacts().localResponseOffers);
  controller->passResponse();
  EXPECT_TRUE(screen->errors.empty());
  EXPECT_TRUE(controller->localResponseOffers().empty()) << "priority went to the other side";
  EXPECT_FALSE(controller->screenFacts().localResponseOffers);
}

// Neither the other machine nor the game server hears of a response played here, and both pass
// every window: a networked match offers the person nothing and passes the window too.
TEST_F(WiringFixture, ANetworkedMatchPassesAWindowItsPersonCouldAnswer) {
  start(wiringHumanAgainstComputer());
  // Switched on a controller that was initialised for a local match, so the mode has to be read
  // when the window opens.
  controller->config.networkMode = NetworkMode::online;
  holdAQuickSpellInTheMainPhase(match());
  ResponseManager& responses = *controller->gameManager->responseManager;
  ASSERT_TRUE(responses.openPhaseResponseWindow(PhaseResponsePoint::mainPhaseStart));
  ASSERT_TRUE(responses.hasActiveWindow());
  // Asks the window itself: the spell does qualify. The empty offers on the next line are
  // therefore the controller's doing and not the rules'.
  EXPECT_FALSE(responses.activeWindow()->offeredEffects(Player::player1).empty()) << "the card could answer";
  EXPECT_TRUE(controller->localResponseOffers().empty());
  EXPECT_FALSE(controller->screenFacts().localResponseOffers);
  // The pass is not made within the call that opens the window; the scheduler has to run before
  // the window closes.
  scheduler.runUntilIdle();
  EXPECT_FALSE(responses.hasActiveWindow());
  EXPECT_EQ(match().player1.hand.back()->id, "spell_flash_step") << "nothing was played";
}

TEST_F(WiringFixture, OnlyThePersonsOwnStandbyWaitShowsItsPrompt) {
  start(wiringHumanAgainstComputer());
  match().phase = GamePhase::standbyPhase;
  match().currentPlayer = Player::player1;
  // The prompt needs three things at once: the standby phase, the person's own turn and a loop
  // that waits on an uncompleted completer. The steps below change one of them at a time.
  EXPECT_FALSE(controller->isWaitingOnLocalStandby()) << "the loop does not wait";
  turns().phaseEndCompleter.emplace();
  EXPECT_TRUE(controller->isWaitingOnLocalStandby());
  EXPECT_TRUE(controller->screenFacts().waitingOnLocalStandby);
  match().currentPlayer = Player::player2;
  EXPECT_FALSE(controller->isWaitingOnLocalStandby()) << "the computer's standby";
  match().currentPlayer = Player::player1;
  controller->endStandby();
  // The completer is still there but completed, and that is enough to take the prompt away.
  EXPECT_FALSE(controller->isWaitingOnLocalStandby());
}

TEST_F(WiringFixture, EachDrawNotificationGetsASerialOfItsOwn) {
  start(wiringHumanAgainstComputer());
  // Zero means that no notification has been shown yet.
  EXPECT_EQ(controller->drawNotificationSerial(), 0u);
  const DrawVfxInfo info{.vfxId = "card_draw", .cardCount = 1, .sourceCardName = "Oracle"};
  auto first = controller->showDrawNotification(info, Player::player1);
  run(std::move(first));
  scheduler.runMicrotasks();
  const std::uint64_t shown = controller->drawNotificationSerial();
  EXPECT_NE(shown, 0u);
  // Ends the first popup before its time, so that the second is not held up behind it.
  controller->onDrawNotificationComplete();
  scheduler.runUntilIdle();
  auto second = controller->showDrawNotification(info, Player::player1);
  run(std::move(second));
  scheduler.runMicrotasks();
  EXPECT_TRUE(controller->activeDrawNotification);
  EXPECT_NE(controller->drawNotificationSerial(), shown) << "the same notification again is a new one";
}

// --- Animated moves -------------------------------------------------------------------------------

class WiringMoves : public WiringFixture {
 protected:
  // Each walk test starts in the battle phase of a local match; walk() adds the unit whose turn it
  // is.
  void SetUp() override {
    start(wiringHumanAgainstComputer());
    match().phase = GamePhase::battlePhase;
  }

  // Walks the unit as its battle turn; the time the walk took once it ended.
  std::shared_ptr<std::optional<std::int64_t>> walk(const UnitRef& unit, Position target) {
    // Makes it the unit's turn and its owner's, in that order of state the walk relies on. The
    // unit must have an owner, as units from put() do.
    turns().currentBattleUnit = unit;
    match().currentPlayer = *unit->owner;
    return run([](UnifiedGameController& c, UnitRef walker, Position cell) -> Task<void> {
      // No error is expected even for a refused walk: the refusal reaches the person through the
      // screen and not through the return value.
      const auto error = co_await c._moveUnitAnimated(walker, cell);
      EXPECT_EQ(error, std::nullopt);
    }(*controller, unit, target));
  }
};

TEST_F(WiringMoves, WalksAreShownOneAtATimeAndEndWithTheirUnitMoved) {
  const UnitRef first = put(Player::player2, {3, 7});
  const UnitRef second = put(Player::player2, {3, 9});
  // Collects the id of the unit shown in motion at each notification and skips repeats. Two units
  // in motion at once would make the ids alternate, so exactly two entries prove that the walks
  // did not overlap.
  std::vector<std::string> seen;
  auto listening = controller->addListener([this, &seen] {
    for (const auto& entry : controller->unitVisualPositions)
      if (seen.empty() || seen.back() != entry.first) seen.push_back(entry.first);
  });
  turns().currentBattleUnit = first;
  match().currentPlayer = Player::player2;
  // The second unit's turn comes when the first one's walk has ended.
  const auto one = run([](UnifiedGameController& c, TurnManager& loop, UnitRef walker, UnitRef next) -> Task<void> {
    co_await c._moveUnitAnimated(walker, Position{4, 7});
    // Hands the turn on in the same coroutine as soon as the walk ends, so the second unit is the
    // current one by the time its queued walk begins.
    loop.currentBattleUnit = next;
  }(*controller, turns(), first, second));
  const auto two = run([](UnifiedGameController& c, UnitRef walker) -> Task<void> {
    co_await c._moveUnitAnimated(walker, Position{4, 9});
  }(*controller, second));
  EXPECT_TRUE(controller->unitVisualPositions.contains(first->instanceId));
  EXPECT_FALSE(controller->unitVisualPositions.contains(second->instanceId));
  scheduler.advanceBy(375);
  EXPECT_EQ(*one, 375);
  EXPECT_EQ(first->position, (Position{4, 7}));
  EXPECT_FALSE(*two);
  // Both tasks began at 0. The second waits 375 ms for the first and walks one cell in another
  // 375, so it reports 750.
  scheduler.advanceBy(375);
  EXPECT_EQ(*two, 750);
  EXPECT_EQ(second->position, (Position{4, 9}));
  EXPECT_TRUE(controller->unitVisualPositions.empty());
  EXPECT_EQ(seen, (std::vector<std::string>{first->instanceId, second->instanceId}));
  EXPECT_TRUE(screen->errors.empty()) << "a computer's walk reports nothing to the person";
}

TEST_F(WiringMoves, ATooCostlyTargetIsRefusedToThePersonWithNothingShown) {
  // A knight of move 2 is asked to go four cells, from row 10 to row 6.
  const UnitRef knight = put(Player::player1, {10, 7});
  const auto refused = walk(knight, {6, 7});
  EXPECT_EQ(*refused, 0);
  EXPECT_EQ(screen->errors, (std::vector<std::string>{"Target is out of range"}));
  EXPECT_TRUE(controller->unitVisualPositions.empty());
  EXPECT_EQ(knight->position, (Position{10, 7}));
  // No completer was made, so a refused walk leaves nothing that a later walk would wait for.
  EXPECT_FALSE(controller->movementCompleter);
}

TEST_F(WiringMoves, APersonsUnitWithNothingLeftToDoEndsItsTurnAfterTheWalk) {
  const UnitRef knight = put(Player::player1, {10, 7});
  controller->battleTurnUnit = knight;
  const auto walked = walk(knight, {9, 7});
  // Set while the walk is under way: the completer has to exist when the walk ends at 375 ms,
  // since that is when the turn is closed.
  turns().isWaitingForBattleAction = true;
  turns().battleActionCompleter.emplace();
  scheduler.advanceBy(375);
  EXPECT_EQ(*walked, 375);
  // The plain knight has no attack and no enemy in reach, so the turn is ended for the person and
  // the action is sent just as if they had skipped.
  EXPECT_EQ(screen->sentActions(), (std::vector<std::string>{"skip_battle"}));
  EXPECT_TRUE(turns().battleActionCompleter->isCompleted()) << "its battle turn ends";
  EXPECT_EQ(controller->battleTurnUnit, nullptr);
}

TEST_F(WiringMoves, APersonsUnitThatCanStillAttackIsSelectedAgain) {
  const UnitRef knight = put(Player::player1, {10, 7}, unitCard("Knight").move(2).stats([](CardStats& stats) {
    stats.slashAtk = 3;
    stats.basicAttackManifests = {"slash"};
  }));
  // Two cells from the knight's start but next to {9, 7}, so an attack is possible after the step.
  put(Player::player2, {8, 7});
  match().calculateVision(Player::player1);
  const auto walked = walk(knight, {9, 7});
  scheduler.advanceBy(375);
  EXPECT_EQ(*walked, 375);
  // Nothing sent means that the turn was left open for the attack.
  EXPECT_TRUE(screen->sent.empty());
  EXPECT_EQ(controller->state->selectedUnit(), knight);
}

}  // namespace
}  // namespace zv
