#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "core/async/scheduler.h"
#include "core/async/task_scope.h"
#include "game/card_activation.h"
#include "game/core/models/player_state.h"
#include "game/game_state.h"
#include "game/network/game_action_message.h"
#include "game/network/game_connection.h"
#include "game/network/match_messages.h"
#include "game/orchestration/game_manager.h"
#include "game/simulation/online_bot_client.h"
#include "game/unified/unified_game_controller.h"
#include "online/bot/headless_bot.h"
#include "online/bot/online_bot_test_session.h"
#include "support/mirrored_match.h"
#include "support/online_bot_fixture.h"

namespace zv {
namespace {

using Lines = std::vector<std::string>;

// Both players over the stand-in game server, which relays every action as the real one relays
// the accepted ones.
class OnlineBotPlayersTest : public test::OnlineBotFixture {
 protected:
  // Starts the test and runs it until the viewer watches; both players' set-ups are then sent.
  void startToMatchView() {
    // The answers are scripted before the session exists, so they are in place when the start
    // sends its first request.
    scriptHappyStart();
    makeSession();
    session->start(session->_loadPersonalities());
    session->start(session->_startTest());
    // The running flag drops on failure as well as on success, so the error text is checked
    // separately afterwards.
    ASSERT_TRUE(runUntil([&] { return !session->running; })) << session->statusText;
    ASSERT_FALSE(session->errorText) << *session->errorText;
    ASSERT_TRUE(logged("Game initialized, watching both AIs play!"));
  }
  GameManager& viewerEngine() { return *session->matchController->gameManager; }
  GameManager& headlessEngine() { return session->headlessBot()->manager(); }
  // The viewer is judged by a flag on its controller and the headless bot by its log line. The
  // controller is tested for null first because the start creates it only part of the way through.
  bool bothStarted() const {
    return session->matchController && session->matchController->turnProcessingStarted &&
           logged("[HeadlessBot] Game ready, starting turn processing");
  }
  // Actions each seat sent the server, by name.
  Lines sentBy(int seat) {
    // Keeps the order in which the server received the actions, so callers can compare whole
    // sequences.
    Lines names;
    for (const GameActionMessage& action : server.actions[seat]) names.push_back(action.action);
    return names;
  }
  // A viewer controller of its own, initialised over the shipped cards, with the session wired to
  // it as the start wires it, without any connection.
  UnifiedGameController& bareViewer() {
    makeSession();
    session->viewerPlayerNumber = 1;
    Random dealing(9);
    // One deal serves both seats, and the fixed seed gives the same deck on each run.
    const BotTestDeck deck = BotTestDeck::deal(cards, dealing);
    GameModeConfig config = game_modes::onlineBotTest(nullptr, Player::player1, "ws://unused")
                                .copyWith(GameModeOverrides{.p1ChampionId = deck.champion->id,
                                                            .p2ChampionId = deck.champion->id,
                                                            .p1CastleId = deck.castle->id,
                                                            .p2CastleId = deck.castle->id,
                                                            .p1DeckCardIds = deck.cardIds(),
                                                            .p2DeckCardIds = deck.cardIds()});
    session->matchController = ports().makeController(std::move(config));
    // Set before the task is spawned, so initialize finds the seed in place.
    session->matchController->randomSeed = 3;
    // Controller and card pool are passed as parameters because a coroutine copies its parameters
    // into its own frame. Captures would live in the lambda object, which is gone at the end of
    // this statement while the task may still be suspended.
    scope.spawn([](std::shared_ptr<UnifiedGameController> controller, std::vector<CardRef> pool) -> Task<void> {
      co_await controller->initialize(std::move(pool));
    }(session->matchController, cards));
    // Initialization has to finish before the session is wired, since the two calls below work on
    // the viewer's engine.
    scheduler.runUntilIdle();
    EXPECT_FALSE(session->matchController->errorMessage);
    session->_answerViewerEngineAllComputer();
    session->_installViewerActivationDisplay();
    // The session keeps ownership, so the reference holds only until the session drops or replaces
    // its controller.
    return *session->matchController;
  }

  // As a member of the derived fixture this is destroyed before the base's scheduler and session,
  // which the spawned tasks use.
  TaskScope scope;
};

// --- Both players through the server ------------------------------------------------------------------

TEST_F(OnlineBotPlayersTest, BothPlayersKeepTheirHandsPlaceAndStartTheSameMatch) {
  startToMatchView();
  // The limit is virtual time: it bounds how long the match may take on the scheduler's clock, not
  // how long the test runs.
  ASSERT_TRUE(runUntil([&] { return bothStarted(); }, 20'000));
  EXPECT_EQ(sentBy(1), (Lines{"mulligan_done", "place_champion", "place_castle"}));
  const Lines headlessSent = sentBy(2);
  // The headless bot may already be playing its turn here, so only its first three actions are
  // compared. The size is asserted first because begin() + 3 would run past the end of a shorter
  // list.
  ASSERT_GE(headlessSent.size(), 3u);
  EXPECT_EQ((Lines{headlessSent.begin(), headlessSent.begin() + 3}),
            (Lines{"mulligan_done", "place_champion", "place_castle"}));
  EXPECT_EQ(server.joins[1]->playerName, "Bot 1 (Viewer)");
  EXPECT_EQ(server.joins[2]->playerName, "Bot 2 (Headless)");
  EXPECT_EQ(server.joins[2]->version, "0.0.1");
  EXPECT_EQ(server.ready[1]->deckCardIds.size() >= 60, true);
  EXPECT_TRUE(logged("Viewer auto-kept hand, sent mulligan_done"));
  EXPECT_TRUE(logged("Setup phase started, auto-placing champion and castle"));
  EXPECT_TRUE(logged("Viewer auto-placed champion at Position("));
  EXPECT_TRUE(logged("[HeadlessBot] Initialized — champion at Position("));
  EXPECT_TRUE(logged("[HeadlessBot] Registered "));
  EXPECT_FALSE(logged("placement error")) << "each placement was taken on both machines";

  // Both engines dealt the same decks from the seed and stand the same champions and castles.
  const test::MirrorView viewer = test::mirrorView(*viewerEngine().gameState);
  const test::MirrorView headless = test::mirrorView(*headlessEngine().gameState);
  // Only entries whose key contains "deck" or starts with "unit " are copied, in their existing
  // order, so the comparison covers decks and units and leaves the remaining state out.
  test::MirrorView viewerBoard;
  test::MirrorView headlessBoard;
  for (const auto& entry : viewer.entries)
    if (entry.first.find("deck") != std::string::npos || entry.first.starts_with("unit "))
      viewerBoard.entries.push_back(entry);
  for (const auto& entry : headless.entries)
    if (entry.first.find("deck") != std::string::npos || entry.first.starts_with("unit "))
      headlessBoard.entries.push_back(entry);
  EXPECT_EQ(test::mirrorDifference(viewerBoard, headlessBoard), std::nullopt);
  EXPECT_EQ(headlessEngine().getPlayerName(Player::player2), "Bot 2");
  EXPECT_EQ(headlessEngine().getPlayerName(Player::player1), "Bot 1");

  // Play goes on: both sides act through the server.
  ASSERT_TRUE(runUntil([&] { return server.actions[1].size() > 3 && server.actions[2].size() > 3; }, 60'000));
}

// D37: an opponent's action the server marks "invalid" never happened there.
TEST_F(OnlineBotPlayersTest, AnOpponentResultMarkedInvalidIsLoggedAndChangesNeitherEngine) {
  startToMatchView();
  ASSERT_TRUE(runUntil([&] { return bothStarted(); }, 20'000));
  // The fingerprints stand for the whole game state, so a change anywhere in it that they cover
  // shows up without listing fields.
  const std::uint64_t viewerBefore = viewerEngine().gameState->fingerprint();
  const std::uint64_t headlessBefore = headlessEngine().gameState->fingerprint();
  log::ScopedCapture logs;
  const GameActionMessage forged = GameActionMessage::endPhase();
  // A success result serves as the template, and only its result and reason are overwritten. That
  // way the message differs from an accepted action in nothing but the server's verdict.
  ActionResultFields invalid = ActionResultMessage::success(Player::player2, forged);
  invalid.result = "invalid";
  invalid.reason = "Not your turn";
  server.sendTo(1, ActionResultMessage(invalid));
  // The acting player is switched for the second send, so each seat is told about its opponent's
  // action: seat 1 about player 2, seat 2 about player 1.
  invalid.player = 1;
  server.sendTo(2, ActionResultMessage(invalid));
  // Only microtasks run, and the clock stands still. A timed turn step therefore cannot move
  // either engine between the two fingerprints.
  scheduler.runMicrotasks();
  EXPECT_EQ(viewerEngine().gameState->fingerprint(), viewerBefore);
  EXPECT_EQ(headlessEngine().gameState->fingerprint(), headlessBefore);
  // Two lines are expected because each engine reports the refusal once.
  EXPECT_EQ(logs.count("[Online] Opponent action rejected by server, not applied: end_phase — Not your turn"), 2u);
  EXPECT_FALSE(session->matchController->remoteController->isEndPhasePending());
  EXPECT_FALSE(session->headlessBot()->remote()->isEndPhasePending());
}

TEST_F(OnlineBotPlayersTest, AStopLeavesNoTimerOrTaskOfEitherPlayer) {
  startToMatchView();
  ASSERT_TRUE(runUntil([&] { return bothStarted(); }, 20'000));
  // More than four actions means the headless bot is past its three set-up actions, so the stop
  // hits a turn in progress.
  ASSERT_TRUE(runUntil([&] { return server.actions[2].size() > 4; }, 30'000));
  GameManager* headless = &headlessEngine();
  session->_stopTest();
  EXPECT_TRUE(session->showingSetup);
  EXPECT_FALSE(session->matchController);
  EXPECT_FALSE(session->headlessBot());
  EXPECT_FALSE(session->viewerConnection);
  EXPECT_TRUE(logged("[Bot:Bot 2] Bot stopped"));
  // The session has let go of the controller by now, so the disposed flag is read through the
  // fixture's own list.
  EXPECT_TRUE(controllers.front()->isDisposed);
  (void)headless;
  // Tasks ended by the stop get the chance to unwind first; whatever is still counted after that
  // was left running.
  EXPECT_TRUE(scheduler.runUntilIdle());
  EXPECT_EQ(scheduler.pendingTimers(), 0u) << "no ping, pause or turn loop of either player is left";
  EXPECT_EQ(scheduler.pendingMicrotasks(), 0u);
}

// --- The viewer on its own --------------------------------------------------------------------------

// The viewer waits for the set-up phase, which begins once the other account's kept hand is in.
struct ViewerSetUpWaitCase {
  const char* name;
  // When the other hand comes in; never when negative.
  std::int64_t otherKeptAtMs;
  // Whether the viewer is expected to reach the set-up phase and place its champion and castle.
  bool placed;
  // Latest virtual time for the wait to end, counted from its start. The test allows up to 100 ms
  // less, so 300 accepts 200 to 300 and 10'000 accepts 9'900 to 10'000.
  std::int64_t endsByMs;
  // GoogleTest finds this function by argument lookup and prints the case name in failure messages
  // instead of the raw bytes.
  friend void PrintTo(const ViewerSetUpWaitCase& c, std::ostream* out) { *out << c.name; }
};

class ViewerSetUpWait : public OnlineBotPlayersTest, public ::testing::WithParamInterface<ViewerSetUpWaitCase> {};

TEST_P(ViewerSetUpWait, PlacesOnceTheSetUpIsOnOrGivesUpAfterTenSeconds) {
  const ViewerSetUpWaitCase& c = GetParam();
  UnifiedGameController& viewer = bareViewer();
  GameManager& manager = *viewer.gameManager;
  // The wait is only meaningful from the mulligan phase, where bareViewer leaves the engine.
  ASSERT_EQ(manager.gameState->phase, GamePhase::mulligan);
  // Plays the other account's keep straight on the engine: the flag is set first, then the engine
  // is asked to end the phase.
  const auto otherKeeps = [&] {
    manager.gameState->getPlayerState(Player::player2).hasUsedMulligan = true;
    manager.endMulliganPhase();
  };
  // Only the flag is set here and the phase is left alone. The viewer's own keep then has to bring
  // on the set-up, which is why this case must end after 0 ms.
  if (c.otherKeptAtMs == 0) manager.gameState->getPlayerState(Player::player2).hasUsedMulligan = true;
  // Declared outside the branch so that the timer handle lives through the whole wait below.
  Timer keeping;
  if (c.otherKeptAtMs > 0) keeping = Timer::oneShot(scheduler, c.otherKeptAtMs, otherKeeps);
  // The clock may have moved during initialization, so the duration is measured from here rather
  // than from zero.
  const std::int64_t begun = scheduler.now();
  bool done = false;
  scope.spawn([](OnlineBotTestSession& at, bool& ended) -> Task<void> {
    co_await at._autoPlayViewerMulliganAndSetup();
    ended = true;
  }(*session, done));
  ASSERT_TRUE(runUntil([&] { return done; }, 20'000));
  const std::int64_t took = scheduler.now() - begun;
  EXPECT_LE(took, c.endsByMs);
  EXPECT_GE(took, c.endsByMs - 100);
  EXPECT_TRUE(logged("Viewer auto-kept hand, sent mulligan_done"));
  // Each log check is compared with the expected outcome, so one set of lines covers both endings:
  // placement lines without the warning, or the warning without placement lines.
  EXPECT_EQ(logged("Setup phase started, auto-placing champion and castle"), c.placed);
  EXPECT_EQ(logged("Viewer auto-placed champion at Position("), c.placed);
  EXPECT_EQ(logged("WARNING: Timed out waiting for setup phase"), !c.placed);
  EXPECT_FALSE(logged("placement error"));
  EXPECT_EQ(manager.gameState->player1.championUnit != nullptr, c.placed);
}

// Zero sets the flag before the wait begins, a positive time goes through the timer, and a
// negative one sets up neither, so the viewer runs into its own time limit.
INSTANTIATE_TEST_SUITE_P(Cases, ViewerSetUpWait,
                         ::testing::Values(ViewerSetUpWaitCase{"AlreadyKept", 0, true, 0},
                                           ViewerSetUpWaitCase{"KeptAfter300ms", 300, true, 300},
                                           ViewerSetUpWaitCase{"NeverKept", -1, false, 10'000}),
                         [](const auto& info) { return std::string(info.param.name); });

// Pairs the winner number from the server with what the viewer must show: 1 and 2 select a seat
// and its name, while 0 gives "Draw" and no winning player.
struct ViewerGameOverCase {
  const char* name;
  std::int64_t winner;
  const char* winnerName;
  std::optional<Player> winnerPlayer;
  friend void PrintTo(const ViewerGameOverCase& c, std::ostream* out) { *out << c.name; }
};

class ViewerGameOver : public OnlineBotPlayersTest, public ::testing::WithParamInterface<ViewerGameOverCase> {};

TEST_P(ViewerGameOver, ShowsTheServersWinnerByName) {
  const ViewerGameOverCase& c = GetParam();
  UnifiedGameController& viewer = bareViewer();
  // The message carries only a number, so the expected names have to come from the engine's state,
  // where they are set here.
  viewer.gameManager->gameState->player1.name = "Bot 1";
  viewer.gameManager->gameState->player2.name = "Bot 2";
  // The handler is called directly in place of a message arriving over a connection, and the
  // effects are checked without running the scheduler.
  session->_handleViewerMessage(
      std::make_shared<GameOverMessage>(GameOverFields{.winner = c.winner, .reason = "castle_destroyed"}));
  EXPECT_EQ(viewer.winnerName, std::optional<std::string>(c.winnerName));
  EXPECT_EQ(viewer.winnerPlayer, c.winnerPlayer);
  EXPECT_EQ(viewer.gameOverReason, std::optional<std::string>("castle_destroyed"));
  EXPECT_TRUE(logged(fmt::format("GAME OVER: winner={}, reason=castle_destroyed", c.winner)));
}

INSTANTIATE_TEST_SUITE_P(Cases, ViewerGameOver,
                         ::testing::Values(ViewerGameOverCase{"SeatOne", 1, "Bot 1", Player::player1},
                                           ViewerGameOverCase{"SeatTwo", 2, "Bot 2", Player::player2},
                                           ViewerGameOverCase{"Draw", 0, "Draw", std::nullopt}),
                         [](const auto& info) { return std::string(info.param.name); });

// The viewer's own actions were applied when it made them: the server's echo changes nothing, and
// a refusal is only reported with its reason.
TEST_F(OnlineBotPlayersTest, TheViewersOwnResultsAreNeverAppliedAgain) {
  UnifiedGameController& viewer = bareViewer();
  GameManager& manager = *viewer.gameManager;
  const std::uint64_t before = manager.gameState->fingerprint();
  // bareViewer makes the session player 1, so a result for player 1 counts as the viewer's own
  // action.
  ActionResultFields kept =
      ActionResultMessage::success(Player::player1, GameActionMessage({.action = "mulligan_done", .cardIndex = 0}));
  session->_handleViewerMessage(std::make_shared<ActionResultMessage>(kept));
  EXPECT_EQ(manager.gameState->fingerprint(), before);
  // The bare viewer has not kept its hand, so the flag starts out false and applying the echo
  // would turn it true.
  EXPECT_FALSE(manager.gameState->player1.hasUsedMulligan) << "the echo of its own keep marks nothing";

  ActionResultFields refused = ActionResultMessage::success(Player::player1, GameActionMessage::placeChampion(3, 4));
  refused.result = "invalid";
  refused.reason = "Invalid position";
  session->_handleViewerMessage(std::make_shared<ActionResultMessage>(refused));
  EXPECT_EQ(manager.gameState->fingerprint(), before);
  EXPECT_EQ(loggedCount("Viewer action rejected: place_champion — Invalid position"), 1u);
  // Confirms that neither result took the path meant for the opponent's actions.
  EXPECT_FALSE(logged("[Viewer] Routing opponent action"));
}

// The played card shows for the display time of the viewer's animation speed, then lets play go on.
TEST_F(OnlineBotPlayersTest, APlayedCardShowsForTheDisplayTimeThenReleasesTheMatch) {
  animation.setSpeedMultiplier(0.5);
  UnifiedGameController& viewer = bareViewer();
  CardActivationManager& activations = *viewer.gameManager->activationManager;
  // The card pool must hold at least one spell, because the search result is dereferenced at once.
  const CardRef spell =
      *std::find_if(cards.begin(), cards.end(), [](const CardRef& card) { return card->type == "spell"; });
  activations.startActivation(Player::player2, spell, CardActivationType::spell);
  EXPECT_TRUE(viewer.showActivationOverlay);
  EXPECT_EQ(viewer.currentActivation, activations.currentActivation());
  EXPECT_TRUE(logged(
      fmt::format("[ActivationOverlay] STARTED: {} by Player.player2 (type: CardActivationType.spell)", spell->name)));
  EXPECT_EQ(viewer.state->viewingCard, spell);
  // The duration is read from the same animation object whose speed was changed, so the limit
  // follows the multiplier. The display must still be open one millisecond before the end and
  // closed exactly at it.
  scheduler.advanceBy(animation.activationDisplayDuration() - 1);
  EXPECT_TRUE(activations.hasOpenDisplay());
  scheduler.advanceBy(1);
  EXPECT_FALSE(activations.hasOpenDisplay());
  // Resolving is a step of its own, taken here by the test after the display has closed. The
  // overlay and the current activation are expected to be cleared once it is done.
  activations.resolveCurrentActivation();
  EXPECT_FALSE(viewer.showActivationOverlay);
  EXPECT_EQ(viewer.currentActivation, nullptr);
  EXPECT_TRUE(logged(fmt::format("[ActivationOverlay] RESOLVED: {} by Player.player2", spell->name)));
  EXPECT_FALSE(logged("WARNING: overlay already showing"));
}

// --- The headless bot --------------------------------------------------------------------------------

// The headless bot alone on a game server of its own that starts nothing by itself.
class HeadlessBotAloneTest : public OnlineBotPlayersTest {
 protected:
  HeadlessBotAloneTest() {
    // A fixed seed gives the same deck in each test, and startOfBoth later uses that deck for both
    // seats.
    Random dealing(21);
    const BotTestDeck dealt = BotTestDeck::deal(cards, dealing);
    deck = _SyncedDeck{.deckId = "deck-2",
                       .championCardId = dealt.champion->id,
                       .castleCardId = dealt.castle->id,
                       .cardIds = dealt.cardIds()};
  }
  // Connects the bot as seat 2 and waits until the server has its ready.
  void connectBot() {
    makeSession();
    // The personality list is not loaded in these tests, so the bot's personality is assigned by
    // hand.
    session->headlessPersonality = personalities.front();
    // The ready signal has to exist before the bot connects, because the bot's set-up waits for it
    // and the tests complete it later.
    session->viewerReady.emplace();
    session->start(session->_connectHeadlessBotDirect(held.url(), "token-2", "room-1", 2, cards, deck));
    ASSERT_TRUE(runUntil([&] { return held.ready[2].has_value(); }, 1000));
  }
  // No account joins seat 1 here, so its champion, castle and cards are filled in from the bot's
  // own deck, whose ids can be resolved.
  GameStartFields startOfBoth() {
    GameStartFields start = held.startFor(2);
    start.p1Champion = deck.championCardId;
    start.p1Castle = deck.castleCardId;
    start.p1Deck = deck.cardIds;
    return start;
  }
  // Reads the server that belongs to this fixture; the base's sentBy looks at the other one.
  Lines heldSentBy(int seat) {
    Lines names;
    for (const GameActionMessage& action : held.actions[seat]) names.push_back(action.action);
    return names;
  }

  test::FakeGameServer held{network, {.port = 5002, .startWhenReady = false}};
  _SyncedDeck deck;
};

TEST_F(HeadlessBotAloneTest, PlacesOnlyOnceTheOtherAccountsKeptHandIsIn) {
  connectBot();
  session->viewerReady->complete();
  held.sendTo(2, GameStartMessage(startOfBoth()));
  // A full second passes with both the viewer's ready and the game start in, so the missing
  // placements cannot be put down to too little time.
  scheduler.advanceBy(1000);
  ASSERT_NE(session->headlessBot(), nullptr);
  EXPECT_EQ(heldSentBy(2), (Lines{"mulligan_done"})) << "the server takes no placement before both hands are kept";
  // Stands for the server relaying player 1's keep, the last thing the bot needs before it may
  // place.
  held.sendTo(2, ActionResultMessage(ActionResultMessage::success(
                     Player::player1, GameActionMessage({.action = "mulligan_done", .cardIndex = 0}))));
  scheduler.advanceBy(1000);
  EXPECT_EQ(heldSentBy(2), (Lines{"mulligan_done", "place_champion", "place_castle"}));
  EXPECT_TRUE(session->headlessBot()->manager().gameState->player2.championCard);
  EXPECT_TRUE(logged("[HeadlessBot] Initialized — champion at Position("));
}

TEST_F(HeadlessBotAloneTest, AStartWithAnUnknownChampionLeavesTheBotIdle) {
  connectBot();
  session->viewerReady->complete();
  GameStartFields start = startOfBoth();
  // The id matches no card, so the bot is not created and even its kept hand is not sent, although
  // both start conditions are met.
  start.p1Champion = "no-such-champion";
  held.sendTo(2, GameStartMessage(start));
  scheduler.advanceBy(1000);
  EXPECT_EQ(session->headlessBot(), nullptr);
  EXPECT_EQ(loggedCount("ERROR: Could not resolve headless bot champions"), 1u);
  EXPECT_TRUE(held.actions[2].empty());
}

class HeadlessSetUpOrder : public HeadlessBotAloneTest, public ::testing::WithParamInterface<bool> {};

TEST_P(HeadlessSetUpOrder, TheSetUpStartsOnlyOnceBothTheGameStartAndTheViewersReadyAreIn) {
  // True delivers the game start first and false the viewer's ready first; the other one follows
  // in the second half of the test.
  const bool startFirst = GetParam();
  connectBot();
  if (startFirst)
    held.sendTo(2, GameStartMessage(startOfBoth()));
  else
    session->viewerReady->complete();
  // With one of the two conditions in, a second of waiting must produce neither a bot nor an
  // action.
  scheduler.advanceBy(1000);
  EXPECT_EQ(session->headlessBot(), nullptr);
  EXPECT_TRUE(held.actions[2].empty());
  if (startFirst)
    session->viewerReady->complete();
  else
    held.sendTo(2, GameStartMessage(startOfBoth()));
  scheduler.advanceBy(1000);
  ASSERT_NE(session->headlessBot(), nullptr);
  // The list ends after the kept hand because the other account's keep is not sent in this test.
  EXPECT_EQ(heldSentBy(2), (Lines{"mulligan_done"}));
}

INSTANTIATE_TEST_SUITE_P(Orders, HeadlessSetUpOrder, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "GameStartFirst" : "ViewerReadyFirst"; });

}  // namespace
}  // namespace zv
