// The online hub and its login screen against the real account service on a loopback port, as a
// new player meets them: register, the profile, a deck uploaded twice, logout.
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "config/auto_test_config.h"
#include "core/async/completer.h"
#include "core/async/task_scope.h"
#include "core/log/log_capture.h"
#include "core/platform/preferences.h"
#include "core/platform/secure_storage.h"
#include "data/database_helper.h"
#include "game/chain/response_manager.h"
#include "game/game_state.h"
#include "game/network/game_connection.h"
#include "game/network/setup_messages.h"
#include "game/orchestration/turn_manager.h"
#include "game/unified/unified_game_controller.h"
#include "online/online_hub_rules.h"
#include "screens/match/widgets/dialogs/discard_dialog.h"
#include "screens/online/login_screen.h"
#include "screens/online/multiplayer_game_screen.h"
#include "screens/online/online_mode_screen.h"
#include "screens/online/online_screen_parts.h"
#include "server/account_server.h"
#include "server/game/server_catalogue.h"
#include "server/support/beast_http_client.h"
#include "server/support/beast_web_socket_client.h"
#include "server/support/test_database.h"
#include "services/matchmaking_service.h"
#include "support/deck_panel_fixture.h"
#include "support/loopback_pump.h"
#include "support/networked_match_support.h"
#include "support/networked_screen_support.h"
#include "support/online_hub_stage.h"
#include "support/starter_decks.h"
#include "support/test_paths.h"
#include "vfx/player_portrait_vfx_controller.h"
#include "vfx/vfx_controller.h"
#include "widgets/host_panel_button.h"
#include "widgets/snack_bar.h"

namespace zv {
namespace {

// How long the whole flow may take on the wall clock.
constexpr std::int64_t kHubLoopbackWallMs = 30'000;
constexpr std::int64_t kHubLoopbackStepMs = 20;
// While two matches play: their phase pauses and announcements pass in larger steps.
constexpr std::int64_t kMatchLoopbackStepMs = 250;
constexpr std::int64_t kHubLoopbackTransitionMs = 400;
// The computer plays the rejoined match on to its result, on the wall clock.
constexpr std::int64_t kHubLoopbackResultWallMs = 45'000;
// Meanwhile the Qt loop, and with it the match screen's paint, runs once in so many steps: a paint
// costs far more wall time than a step, and a match to its end takes thousands of steps.
constexpr int kHubLoopbackStepsPerPaint = 32;
// The served match starts from this seed, so the journey runs the same way each time: the
// computer breaks through the patient player in about 20 s on a loaded machine (with a random seed
// the same journey took 15 to over 45 s).
constexpr std::uint64_t kHubLoopbackSeed = 4;

class OnlineHubLoopback : public test::DeckPanelFixture {
 protected:
  void SetUp() override {
    ZV_REQUIRE_BACKEND(database);
    AutoTestConfig::reset();
    PlayerPortraitVfxController::configureInstance(scheduler);
    server::ServerConfig config;
    config.port = 0;
    config.database = database.setting();
    config.gamePort = 0;
    config.gameServerUrl.clear();
    config.serverApiKey = "hub-loopback-key";
    config.gameSeeds = [] { return kHubLoopbackSeed; };
    config.assetRoot = zv::test::buildRoot();
    accountServer = std::make_unique<server::AccountServer>(config, nullptr, server::PasswordHashCost::minimal());
    accountServer->start();
    stage =
        std::make_unique<test::OnlineHubStage>(scheduler, frames, settings, http, sockets, accountServer->baseUrl());
    // Local names for the starter deck's champion, castle and relic; the server knows them all.
    const test::StarterDeck& starter = test::starterDecks().front();
    catalogue({test::deckPanelCard(starter.champion, "Starter Champion", "unit"),
               test::deckPanelCard(starter.castle, "Starter Castle", "unit"),
               test::deckPanelCard(starter.relic, "Starter Relic", "relic")});
  }
  void TearDown() override {
    stage.reset();
    test::settleHubEvents();
    scheduler.runUntilIdle();
    if (accountServer) accountServer->stop();
    PlayerPortraitVfxController::resetInstance();
  }

  // Runs the Qt loop, the sockets and virtual time together until `done` holds; the Qt loop once
  // in `stepsPerQtPass` steps.
  bool pump(const std::function<bool()>& done, std::int64_t stepMs = kHubLoopbackStepMs, int stepsPerQtPass = 1,
            std::int64_t wallMs = kHubLoopbackWallMs) {
    return test::pumpLoopback(scheduler, sockets, done,
                              {.stepMs = stepMs,
                               .stepsPerQtPass = stepsPerQtPass,
                               .wall = std::chrono::milliseconds(wallMs),
                               .socketWait = std::chrono::milliseconds(2)});
  }
  std::int64_t savedStarterDeck() {
    return sandbox.run(door().saveDeck(test::deckSaveRequest(test::starterDecks().front())));
  }
  // The starter deck as the local deck store hands it to the upload.
  static Json starterDeckJson() {
    const test::StarterDeck& starter = test::starterDecks().front();
    Json counts = Json::object();
    for (const auto& [id, count] : starter.cards) counts[id] = count;
    return Json{{"deck_name", starter.name},
                {"king_card_id", starter.champion},
                {"castle_card_id", starter.castle},
                {"relic_card_ids", starter.relic},
                {"card_counts", counts},
                {"socket_slots", Json::array()}};
  }
  // What a match on this machine is built from: the game server's own cards and saved decks, and
  // controllers that play no sound.
  NetworkedMatchSources matchSources() {
    if (serverCards.empty()) serverCards = server::loadServerCatalogue(zv::test::buildRoot());
    NetworkedMatchSources sources;
    sources.cardPool = [this]() -> Task<std::vector<CardRef>> { co_return serverCards; };
    sources.loadPersonalities = []() -> Task<void> { co_return; };
    sources.makeController = [this](GameModeConfig config) {
      return std::make_shared<UnifiedGameController>(
          std::move(config), scheduler,
          UnifiedGameControllerOptions{
              .gameManager = GameManagerOptions{.logSink = log::nullSink(), .sound = makeSilentVfxSound()},
              .audio = std::make_shared<test::SilentMatchAudio>()});
    };
    sources.localAvatar = []() -> std::optional<Json> { return std::nullopt; };
    return sources;
  }
  // The match screen the hub's rejoin opens, over the sources above.
  void registerMatchScreen() {
    stage->routes.addWithArgument<std::shared_ptr<NetworkedMatchInputs>>(
        std::string(MultiplayerGameScreen::kRoute), [this](std::optional<std::shared_ptr<NetworkedMatchInputs>> given) {
          NetworkedMatchInputs inputs;
          if (given && *given) inputs = std::move(**given);
          return std::make_unique<MultiplayerGameScreen>(stage->context, stage->accounts, std::move(inputs),
                                                         matchSources());
        });
  }
  // A seat of the running match the account reports, joined as a client that starts the match with
  // the saved deck.
  std::unique_ptr<NetworkedMatch> joinedMatch(AuthService& account, std::int64_t deckId) {
    std::optional<ActiveGameInfo> game;
    std::unique_ptr<GameConnection> connection;
    TaskScope joining;
    bool done = false;
    joining.spawn([](LoopbackJoin join) -> Task<void> {
      *join.game = co_await join.account.checkActiveGame();
      if (!*join.game || !(*join.game)->gameToken) {
        *join.done = true;
        co_return;
      }
      auto link = std::make_unique<GameConnection>(join.scheduler, join.sockets);
      const bool opened = co_await link->connect((*join.game)->gameServerUrl, ConnectOptions{.autoReconnect = true});
      if (opened) {
        link->send(JoinRequest({.playerName = onlinePlayerName(join.account.username()),
                                .version = std::string(OnlineModeScreen::kGameVersion),
                                .token = (*join.game)->gameToken,
                                .roomId = (*join.game)->roomId}));
        Completer<bool> accepted;
        link->onMessage = [accepted](const MessagePtr& message) mutable {
          if (accepted.isCompleted() || !message) return;
          if (message->as<JoinAccepted>() != nullptr) accepted.complete(true);
          if (message->as<JoinRejected>() != nullptr) accepted.complete(false);
        };
        // The server answers on the wall clock: the pump's own limit bounds the wait, not virtual
        // time, which runs far ahead of a loaded machine.
        Future<bool> answer = accepted.future();
        const bool joined = co_await answer;
        link->onMessage = {};
        if (joined) *join.connection = std::move(link);
      }
      *join.done = true;
    }(LoopbackJoin{account, scheduler, sockets, &game, &connection, &done}));
    if (!pump([&] { return done; }) || !connection) return nullptr;
    NetworkedMatchInputs inputs;
    inputs.config =
        game_modes::online(onlinePlayerName(account.username()),
                           game->playerNumber == 2 ? Player::player2 : Player::player1, game->gameServerUrl);
    inputs.connection = std::move(connection);
    inputs.deckId = deckId;
    auto match = std::make_unique<NetworkedMatch>(scheduler, account, std::move(inputs), matchSources(), Random(5),
                                                  NetworkedMatchScreen{});
    match->begin();
    return match;
  }
  // From its next phase on the computer plays this machine's side.
  static void handToTheComputer(UnifiedGameController& controller) {
    controller.config.player1IsHuman = false;
    controller.config.player2IsHuman = false;
    controller._setupAIControllers();
  }
  // Plays this machine's side as a patient person would: the hand kept, the champion and the castle
  // on the first cells offered, each main phase ended, the newest cards discarded past the hand
  // limit and each unit left to wait.
  static void playPatiently(UnifiedGameController& controller) {
    test::startLocalSeat(controller);
    if (test::answerDiscardDialogs()) return;
    if (controller.isLoading || !controller.gameManager || !controller.gameManager->gameState) return;
    const GameState& match = *controller.gameManager->gameState;
    const TurnManager& turns = *controller.gameManager->turnManager;
    if (test::answerLocalWaits(controller)) return;
    if (controller.isAnyAnimationActive() || match.currentPlayer != controller.localPlayer()) return;
    if (match.phase == GamePhase::mainPhase && turns.isWaitingForPlayerAction && !controller.endTurnQueued)
      controller.endTurn();
    else if (turns.isWaitingForBattleAction && turns.battleActionCompleter && controller.battleTurnUnit &&
             controller.battleTurnUnit->owner == controller.localPlayer())
      controller.onWaitBattleAction();
  }
  // Both machines come to rest where the server waits: each passes what only it waits on.
  static bool boardsMeet(NetworkedMatch& first, NetworkedMatch& second) {
    for (NetworkedMatch* match : {&first, &second})
      if (match->controller()) test::answerLocalWaits(*match->controller());
    return boardOf(first) == boardOf(second);
  }
  static std::string describe(const NetworkedMatch& match) {
    const UnifiedGameController* c = match.controller();
    if (c == nullptr || c->gameState() == nullptr) return "no match";
    const GameState& state = *c->gameState();
    const TurnManager& turns = *c->gameManager->turnManager;
    return fmt::format(
        "phase {} turn {} current {} local {} waitMain {} waitBattle {} anim {} started {} standby {} "
        "window {} announcing {} relic {} processing {} discard {} remote {}",
        kGamePhaseTable.name(state.phase), state.turnNumber, playerNumber(state.currentPlayer),
        playerNumber(c->localPlayer()), turns.isWaitingForPlayerAction, turns.isWaitingForBattleAction,
        c->isAnyAnimationActive(), c->turnProcessingStarted, c->isWaitingOnLocalStandby(),
        c->gameManager->responseManager->hasActiveWindow(), c->announcingPhase.has_value(), c->relicActivationActive,
        turns.isProcessingTurn, c->pendingDiscardPlayer != nullptr,
        match.remoteController() ? match.remoteController()->queuedActionCount() : 0);
  }
  static bool waitsInOwnMainPhase(const NetworkedMatch& match) {
    const UnifiedGameController* controller = match.controller();
    if (controller == nullptr || controller->gameState() == nullptr) return false;
    const GameState& state = *controller->gameState();
    return state.currentPlayer == controller->localPlayer() && state.phase == GamePhase::mainPhase &&
           controller->gameManager->turnManager->isWaitingForPlayerAction;
  }
  // What both machines must agree on: the phase, whose turn, each side's Flow, hand and deck in
  // order, scrap pile and the units on the board.
  static std::string boardOf(const NetworkedMatch& match) {
    const GameState* state = match.controller() ? match.controller()->gameState() : nullptr;
    if (state == nullptr) return "no match";
    std::string text = fmt::format("{} p{} |", kGamePhaseTable.name(state->phase), playerNumber(state->currentPlayer));
    for (const Player side : {Player::player1, Player::player2}) {
      const PlayerState& player = state->getPlayerState(side);
      text += fmt::format(" p{}: flow {}/{} scrap {} hand", playerNumber(side), player.flow, player.maxFlow,
                          player.scrapPile.size());
      for (const CardRef& card : player.hand) text += " " + card->id;
      text += " deck";
      for (const CardRef& card : player.deck) text += " " + card->id;
      text += ";";
    }
    // By cell: each machine registers the units in the order it learnt of them.
    std::vector<std::string> units;
    for (const auto& [id, unit] : state->unitsById())
      units.push_back(fmt::format(" {} {} hp {};", unit->position.toString(), unit->card->id, unit->hp));
    std::sort(units.begin(), units.end());
    for (const std::string& unit : units) text += unit;
    return text;
  }

  void tapButton(QWidget* button) {
    QTest::mouseClick(button, Qt::LeftButton, Qt::NoModifier, button->rect().center());
    scheduler.runMicrotasks();
  }

  server::test::TestDatabase database{server::test::Backend::sqlite};
  log::ScopedCapture logs;
  std::unique_ptr<server::AccountServer> accountServer;
  server::test::BeastHttpClient http{&scheduler};
  server::test::BeastWebSocketClient sockets{scheduler};
  std::unique_ptr<test::OnlineHubStage> stage;
  std::vector<CardRef> serverCards;

  struct LoopbackJoin {
    AuthService& account;
    Scheduler& scheduler;
    WebSocketClient& sockets;
    std::optional<ActiveGameInfo>* game;
    std::unique_ptr<GameConnection>* connection;
    bool* done;
  };
};

TEST_F(OnlineHubLoopback, ANewPlayerRegistersSeesTheProfileUploadsADeckTwiceAndLogsOut) {
  savedStarterDeck();
  OnlineModeScreen& hub = stage->open();
  ASSERT_TRUE(pump([&] { return !hub.isLoading(); }));
  ASSERT_FALSE(hub.isAuthenticatedView());

  tapButton(hub.loginButton());
  scheduler.advanceBy(kHubLoopbackTransitionMs);
  auto* login = dynamic_cast<LoginScreen*>(stage->navigator->currentPage());
  ASSERT_NE(login, nullptr);
  tapButton(login->switchButton());
  login->usernameField()->setText("  newcomer  ");
  login->emailField()->setText("newcomer@example.org");
  login->passwordField()->setText("a good password");
  login->confirmField()->setText("a good password");
  tapButton(login->mainButton());
  ASSERT_TRUE(pump([&] { return stage->currentRoute() == "/online-mode" && hub.decks().size() == 1; }))
      << login->errorBoxText().toStdString();
  ASSERT_TRUE(hub.isAuthenticatedView());
  const QStringList texts = hub.visibleTexts();
  for (const char* text : {"newcomer", "ELO: 1000", "Rank: Bronze", "0W / 0L (0%)"})
    EXPECT_TRUE(texts.contains(text)) << text << " in " << texts.join('|').toStdString();
  EXPECT_TRUE(texts.contains("Starter Champion • Starter Castle • Starter Relic • 60 cards"))
      << texts.join('|').toStdString();

  // Each upload answers the server's id for the deck; the second one keeps it.
  std::vector<std::string> uploaded;
  for (int round = 0; round < 2; ++round) {
    hub.selectDeck(0);
    tapButton(hub.findMatchButton());
    ASSERT_TRUE(pump([&] { return !hub.isSyncing(); }));
    ASSERT_TRUE(stage->matchmaking.has_value()) << hub.notices()->text().toStdString();
    uploaded.push_back(stage->matchmaking->serverDeckId);
    stage->matchmaking.reset();
    stage->navigator->pop();
    scheduler.advanceBy(kHubLoopbackTransitionMs);
  }
  EXPECT_FALSE(uploaded[0].empty());
  EXPECT_EQ(uploaded[1], uploaded[0]);

  tapButton(hub.logoutButton());
  ASSERT_TRUE(pump([&] { return !hub.isAuthenticatedView(); }));
  EXPECT_TRUE(hub.visibleTexts().contains("Online Multiplayer"));
  EXPECT_FALSE(logs.contains("a good password"));
}

TEST_F(OnlineHubLoopback, ARunningMatchTheServiceReportsIsRejoinedWithTheBoardTheOtherSideHas) {
  registerMatchScreen();
  const std::int64_t deckId = savedStarterDeck();
  // Two players queue through the service with the starter deck; the second one's join makes the
  // match and its room on the game server.
  MemorySecureStorage otherSecrets;
  MemoryPreferences otherPreferences;
  AuthService other(http, otherSecrets, accountServer->baseUrl(), &otherPreferences);
  MatchmakingService firstQueue(stage->accounts, scheduler);
  MatchmakingService secondQueue(other, scheduler);
  TaskScope steps;
  bool queued = false;
  steps.spawn([](AuthService& first, AuthService& second, MatchmakingService& firstQueue,
                 MatchmakingService& secondQueue, bool& done) -> Task<void> {
    const AuthResult one = co_await first.registerUser("ann", "ann@example.org", "ann's password");
    const AuthResult two = co_await second.registerUser("bob", "bob@example.org", "bob's password");
    if (!one.success || !two.success) co_return;
    const std::string firstDeck = co_await first.syncDeckToServer(starterDeckJson());
    const std::string secondDeck = co_await second.syncDeckToServer(starterDeckJson());
    const bool firstIn = co_await firstQueue.joinQueue(firstDeck);
    const bool secondIn = co_await secondQueue.joinQueue(secondDeck);
    done = firstIn && secondIn;
  }(stage->accounts, other, firstQueue, secondQueue, queued));
  ASSERT_TRUE(pump([&] { return queued; }));
  // The service pairs the two at a status poll.
  ASSERT_TRUE(pump([&] {
    return firstQueue.status() == MatchmakingStatus::matched && secondQueue.status() == MatchmakingStatus::matched;
  })) << firstQueue.error().value_or("")
      << secondQueue.error().value_or("");
  firstQueue.dispose();
  secondQueue.dispose();

  // Both take their seats and play the set-up and the first turns.
  std::unique_ptr<NetworkedMatch> ann = joinedMatch(stage->accounts, deckId);
  std::unique_ptr<NetworkedMatch> bob = joinedMatch(other, deckId);
  ASSERT_TRUE(ann && bob) << "both seats joined";
  const auto turnOf = [](const NetworkedMatch& match) {
    const GameState* state = match.controller() ? match.controller()->gameState() : nullptr;
    return state && state->phase != GamePhase::mulligan && state->phase != GamePhase::setup ? state->turnNumber : 0;
  };
  ASSERT_TRUE(pump(
      [&] {
        for (NetworkedMatch* match : {ann.get(), bob.get()})
          if (!match->isLoading() && match->controller()) playPatiently(*match->controller());
        return turnOf(*ann) >= 3 && turnOf(*bob) >= 3;
      },
      kMatchLoopbackStepMs))
      << ann->errorText().value_or("") << bob->errorText().value_or("") << describe(*ann) << " / " << describe(*bob);
  // The one who leaves is the one to act next: the other side waits for the rejoined player.
  ASSERT_TRUE(pump(
      [&] {
        if (bob->controller()) playPatiently(*bob->controller());
        if (waitsInOwnMainPhase(*ann)) return true;
        playPatiently(*ann->controller());
        return false;
      },
      kMatchLoopbackStepMs))
      << describe(*ann);
  ASSERT_TRUE(pump([&] { return boardsMeet(*ann, *bob); }))
      << "both machines show one match: " << boardOf(*ann) << " / " << boardOf(*bob);
  const std::string board = boardOf(*bob);
  const int turn = turnOf(*ann);
  ann.reset();

  OnlineModeScreen& hub = stage->open();
  ASSERT_TRUE(pump([&] { return !hub.isLoading(); }));
  ASSERT_TRUE(hub.activeGame().has_value()) << "the service reports the match";
  EXPECT_TRUE(hub.visibleTexts().contains("You have an active game in progress!"));
  EXPECT_TRUE(hub.activeGame()->gameToken.has_value());
  tapButton(hub.rejoinButton());
  EXPECT_TRUE(hub.isReconnecting());
  ASSERT_TRUE(pump([&] { return stage->currentRoute() == MultiplayerGameScreen::kRoute; }))
      << hub.notices()->text().toStdString();
  scheduler.advanceBy(kHubLoopbackTransitionMs);
  test::settleHubEvents();
  EXPECT_EQ(stage->navigator->routeNames(), (std::vector<std::string>{"/main-menu", "/multiplayer-game"}))
      << "the match screen replaced the hub";
  auto* screen = dynamic_cast<MultiplayerGameScreen*>(stage->navigator->currentPage());
  ASSERT_NE(screen, nullptr);
  NetworkedMatch& rejoined = screen->match();

  // The server's replay restores the match, this side's own actions too, before the player acts:
  // the match is shown at the player's own main phase, where it was left.
  ASSERT_TRUE(pump([&] { return !rejoined.isLoading(); }, kMatchLoopbackStepMs))
      << screen->statusText().toStdString() << " " << describe(rejoined) << " / " << describe(*bob);
  ASSERT_FALSE(rejoined.errorText()) << *rejoined.errorText();
  EXPECT_FALSE(rejoined.isCatchingUp());
  ASSERT_TRUE(waitsInOwnMainPhase(rejoined)) << "restored where the server waits: " << describe(rejoined);
  EXPECT_EQ(turnOf(rejoined), turn);
  EXPECT_EQ(boardOf(rejoined), board) << "the rejoined board is the other side's";
  const UnifiedGameController& restored = *rejoined.controller();
  EXPECT_EQ(restored.gameState()->getPlayerState(opponentOf(restored.localPlayer())).name, "bob")
      << "the rejoined match names the opponent, as the account service does";

  // Both play on in step through the match screen; past the hand limit each player chooses its
  // discard in the dialog.
  ASSERT_TRUE(pump(
      [&] {
        for (NetworkedMatch* match : {&rejoined, bob.get()})
          if (match->controller()) playPatiently(*match->controller());
        return turnOf(rejoined) >= turn + 2;
      },
      kMatchLoopbackStepMs))
      << describe(rejoined) << " / " << describe(*bob);
  EXPECT_FALSE(logs.contains("Card not in hand"));
  EXPECT_TRUE(pump([&] { return boardsMeet(rejoined, *bob); }, kMatchLoopbackStepMs))
      << "the two machines went apart: " << boardOf(rejoined) << " / " << boardOf(*bob);

  // The computer takes the other seat and plays on against the patient player until the match
  // has one result on both machines. Two computers on one deck and one map circle each other for
  // thousands of actions; against a side that only waits, the computer breaks through in some
  // hundreds. A phase that already waits for the person is still ended as the person would.
  handToTheComputer(*bob->controller());
  const auto decided = [](const NetworkedMatch& match) { return match.controller()->winnerName.has_value(); };
  ASSERT_TRUE(pump(
      [&] {
        for (NetworkedMatch* match : {&rejoined, bob.get()}) playPatiently(*match->controller());
        return decided(rejoined) && decided(*bob);
      },
      kMatchLoopbackStepMs, kHubLoopbackStepsPerPaint, kHubLoopbackResultWallMs))
      << describe(rejoined) << " / " << describe(*bob);
  EXPECT_EQ(rejoined.controller()->winnerPlayer, bob->controller()->winnerPlayer) << "both name one winner";
  EXPECT_EQ(rejoined.controller()->winnerPlayer, bob->controller()->localPlayer()) << "the computer broke through";
  // A machine that sees the end first names it from its own board, where the other side may still
  // be called "Player"; the server's result, which both hear after that, names it for both.
  EXPECT_TRUE(pump([&] { return rejoined.controller()->gameOverReason == bob->controller()->gameOverReason; },
                   kMatchLoopbackStepMs))
      << rejoined.controller()->gameOverReason.value_or("") << " / " << bob->controller()->gameOverReason.value_or("");
  EXPECT_FALSE(logs.contains("result=invalid")) << "the server refused no action of either side";
  // The service has the result: it reports no running match to rejoin any more.
  bool asking = false;
  bool noneRunning = false;
  TaskScope asks;
  EXPECT_TRUE(pump([&] {
    if (!asking) {
      asking = true;
      asks.spawn([](AuthService& account, bool& pending, bool& none) -> Task<void> {
        const std::optional<ActiveGameInfo> game = co_await account.checkActiveGame();
        none = !game.has_value();
        pending = false;
      }(stage->accounts, asking, noneRunning));
    }
    return noneRunning;
  }));
  bob.reset();
}

}  // namespace
}  // namespace zv
