/*
 * Checks the networked match screen in two settings: one screen facing a host played by the test
 * over an in-memory socket, and two screens playing each other over real sockets in one process.
 * In the first, memoryLanClient makes the connection and sendFromHost feeds the screen encoded
 * messages, beginning with the game start. In the second, loopbackPair makes a joined host and
 * client, which then move into the two screens' inputs. One virtual scheduler serves both, and
 * pump interleaves it with Qt's event loop, since timers follow the first while sockets and
 * widgets need the second.
 */
#include "screens/online/multiplayer_game_screen.h"

#include <QApplication>
#include <QCursor>
#include <QElapsedTimer>
#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "audio/sound_manager.h"
#include "core/async/task_scope.h"
#include "core/log/log_capture.h"
#include "core/platform/memory_http_client.h"
#include "core/platform/memory_web_socket.h"
#include "core/platform/preferences.h"
#include "core/platform/secure_storage.h"
#include "game/game_state.h"
#include "game/log/game_action_log.h"
#include "game/network/battle_turn_clock.h"
#include "game/network/match_messages.h"
#include "game/orchestration/game_manager.h"
#include "game/orchestration/turn_manager.h"
#include "game/unified/unified_game_controller.h"
#include "navigation/app_navigator.h"
#include "navigation/route_table.h"
#include "navigation/screen_context.h"
#include "screens/match/match_screen_view.h"
#include "screens/match/widgets/game_result_banner.h"
#include "screens/online/networked_side_panel.h"
#include "services/auth_service.h"
#include "services/localization.h"
#include "services/qt/qt_web_socket.h"
#include "services/qt/qt_web_socket_server.h"
#include "support/fake_audio_engine.h"
#include "support/match_builder.h"
#include "support/networked_match_support.h"
#include "support/networked_screen_support.h"
#include "support/screen_fixture.h"
#include "vfx/player_portrait_vfx_controller.h"
#include "widgets/dialogs/confirm_dialog.h"
#include "widgets/host_panel_button.h"
#include "widgets/snack_bar.h"

namespace zv {
namespace {

using Names = std::vector<std::string>;

// How long one loopback exchange or one played match may take on the wall clock.
constexpr std::int64_t kLoopbackWallMs = 20'000;
// Virtual time per step of the pumped loop.
constexpr std::int64_t kLoopbackStepMs = 20;

// The networked match screen on virtual time: over the in-memory network for the views, and over
// real WebSockets on 127.0.0.1 for two screens that play each other in one process.
class MultiplayerGameScreenTest : public test::ScreenFixture {
 protected:
  // The sound manager and the portrait effects are process-wide instances, so each test binds them
  // to its own scheduler here and the destructor drops them again.
  MultiplayerGameScreenTest() {
    SoundManager::resetInstance();
    SoundManager::configure(std::make_shared<test::FakeAudioEngine>(), scheduler);
    PlayerPortraitVfxController::configureInstance(scheduler);
    routes.add("/main-menu", [] { return std::make_unique<QWidget>(); });
    routes.addWithArgument<std::shared_ptr<NetworkedMatchInputs>>(
        std::string(MultiplayerGameScreen::kRoute), [this](std::optional<std::shared_ptr<NetworkedMatchInputs>> given) {
          // The inputs travel in a shared_ptr and are moved out of it here, so one argument can
          // build one screen. The route has to be opened with an argument, since both the optional
          // and the pointer are dereferenced without a check.
          return std::make_unique<MultiplayerGameScreen>(context, accounts, std::move(**given), world.sources());
        });
  }
  ~MultiplayerGameScreenTest() override {
    // The order matters: the screens go first, while the controllers and singletons they use still
    // exist. The controllers in world.built outlive their screens and are disposed next; the 100
    // ms and the event pass then let what is still queued run before the singletons are dropped.
    screens.clear();
    navigator.reset();
    for (const auto& controller : world.built) controller->dispose();
    scheduler.advanceBy(100);
    QApplication::processEvents();
    SoundManager::resetInstance();
    PlayerPortraitVfxController::resetInstance();
  }

  // Runs virtual time and the Qt loop together until `done` holds, within the step and wall limits.
  bool pump(const std::function<bool()>& done, int maxSteps = 2000) {
    QElapsedTimer wall;
    wall.start();
    // `done` is tested before each step, so a condition that holds already costs no time. By
    // default 2000 steps of 20 ms give up to 40 s of virtual time, unless 20 s on the wall clock
    // pass first. Sockets deliver in the event pass, and the scheduler then runs what they set
    // off.
    for (int step = 0; step < maxSteps && wall.elapsed() < kLoopbackWallMs; ++step) {
      if (done()) return true;
      QApplication::processEvents();
      scheduler.advanceBy(kLoopbackStepMs);
    }
    // A condition met by the last step still counts. Tests also call this with a condition that
    // stays false, just to let a number of steps go by.
    return done();
  }

  MultiplayerGameScreen& openScreen(NetworkedMatchInputs inputs, QSize size = {1600, 900}, bool shown = true) {
    // The vector holds pointers, so the returned reference stays good when later screens are
    // added.
    screens.push_back(std::make_unique<MultiplayerGameScreen>(context, accounts, std::move(inputs), world.sources()));
    MultiplayerGameScreen& screen = *screens.back();
    screen.resize(size);
    if (shown) screen.show();
    return screen;
  }

  // A screen in the navigator, as the peer screens replace themselves with it.
  MultiplayerGameScreen& openInNavigator(NetworkedMatchInputs inputs) {
    navigator = std::make_unique<AppNavigator>(routes, frames);
    navigator->resize(1600, 900);
    navigator->show();
    navigator->openFirst(MultiplayerGameScreen::kRoute, std::make_shared<NetworkedMatchInputs>(std::move(inputs)));
    auto* screen = dynamic_cast<MultiplayerGameScreen*>(navigator->currentPage());
    EXPECT_NE(screen, nullptr);
    return *screen;
  }

  // A LAN client's connection over the in-memory network, its far end the test's host stand-in.
  NetworkedMatchInputs memoryLanClient() {
    // Port 0 leaves the choice to the network, and the client's address is built from the port it
    // reports. The callback keeps the far end of the link in memoryPeer, through which
    // sendFromHost speaks and whose close plays the host leaving.
    memoryServer = memoryNetwork.listen(
        "127.0.0.1", 0, 1 << 20,
        {.onConnection = [this](std::shared_ptr<WebSocket> link) { memoryPeer = std::move(link); }});
    auto connection = std::make_unique<GameConnection>(scheduler, memoryNetwork);
    TaskScope connecting;
    // The coroutine takes what it needs as parameters and captures nothing: captures live in the
    // lambda object, a temporary that is gone at the end of this statement, while parameters are
    // kept in the coroutine's own frame. The connection reference stays valid when the unique_ptr
    // is moved below, because the object itself stays in place.
    connecting.spawn([](GameConnection& link, std::string url) -> Task<void> {
      (void)co_await link.connect(std::move(url));
    }(*connection, "ws://127.0.0.1:" + std::to_string(memoryServer->port()) + "/game"));
    scheduler.advanceBy(10);
    NetworkedMatchInputs inputs;
    // Bob is the local player and Ann the peer. Tests of online matches overwrite this config and
    // keep the connection.
    inputs.config = game_modes::lanClient("Bob", "Ann");
    inputs.connection = std::move(connection);
    return inputs;
  }
  void sendFromHost(const GameMessage& message) {
    // Needs a memoryPeer, so memoryLanClient must have run first. The 10 ms let the message reach
    // the screen before the next check.
    memoryPeer->sendText(message.encode());
    scheduler.advanceBy(10);
  }

  // A LAN host on 127.0.0.1 and a free port, and a LAN client's connection accepted into it.
  struct LoopbackPair {
    std::unique_ptr<LanGameHost> host;
    std::unique_ptr<GameConnection> connection;
    // Kept apart from the host, which is moved into a screen, so that a test can bind the same
    // port again after that screen has closed.
    std::uint16_t port = 0;
  };
  LoopbackPair loopbackPair() {
    LoopbackPair pair;
    // Port 0 lets the system pick a free port. The real number is known once startHosting has
    // finished, so it is read after the wait.
    pair.host =
        std::make_unique<LanGameHost>(servers, Random(11), LanGameHostOptions{.bindAddress = "127.0.0.1", .port = 0});
    bool hosting = false;
    tasks.spawn([](LanGameHost& host, bool& done) -> Task<void> {
      co_await host.startHosting();
      done = true;
    }(*pair.host, hosting));
    EXPECT_TRUE(pump([&] { return hosting; }));
    pair.port = pair.host->port();
    pair.connection = std::make_unique<GameConnection>(scheduler, webSockets);
    // Empty means still connecting; a value means the attempt ended, well or badly. The wait is
    // for the end alone, and a failed connect shows in the wait for the join's acceptance below.
    std::optional<bool> opened;
    tasks.spawn([](GameConnection& link, std::string url, std::optional<bool>& done) -> Task<void> {
      done = co_await link.connect(std::move(url));
    }(*pair.connection, "ws://127.0.0.1:" + std::to_string(pair.port), opened));
    EXPECT_TRUE(pump([&] { return opened.has_value(); }));
    bool accepted = false;
    // The handler has to be in place before the request goes out. It refers to the local
    // `accepted`, so it is taken off before this function returns and the connection passes to a
    // screen.
    pair.connection->onMessage = [&accepted](const MessagePtr& message) {
      if (message->as<JoinAccepted>() != nullptr) accepted = true;
    };
    pair.connection->send(JoinRequest({.playerName = "Bob", .version = "0.1.0"}));
    EXPECT_TRUE(pump([&] { return accepted; }));
    pair.connection->onMessage = {};
    return pair;
  }

  // The order of the members follows their use: screens, tasks and navigator come late and are
  // therefore destroyed before the services, networks and routes that they refer to.
  Localization texts;
  ScreenContext context{scheduler, frames, settings, texts, fixedRandom(19)};
  MemoryHttpClient http{scheduler};
  MemorySecureStorage secrets;
  MemoryPreferences preferences;
  AuthService accounts{http, secrets, "http://accounts.test:5000", &preferences};
  test::NetworkedTestWorld world{scheduler};
  MemoryWebSocketNetwork memoryNetwork{scheduler};
  std::unique_ptr<WebSocketServer> memoryServer;
  std::shared_ptr<WebSocket> memoryPeer;
  QtWebSocketServerFactory servers;
  QtWebSocketClient webSockets;
  RouteTable routes;
  std::unique_ptr<AppNavigator> navigator;
  TaskScope tasks;
  std::vector<std::unique_ptr<MultiplayerGameScreen>> screens;
};

// The client gets the second seat. Each deck has 40 cards over 25 ids: the first holds unit_0 to
// unit_14 twice and unit_15 to unit_24 once, and the second starts three ids further on, at
// unit_3. Passing no seed makes the start that a client has to refuse.
GameStartMessage screenTestStart(std::optional<std::int64_t> seed) {
  std::vector<std::string> first;
  std::vector<std::string> second;
  for (int i = 0; i < 40; ++i) {
    first.push_back("unit_" + std::to_string(i % 25));
    second.push_back("unit_" + std::to_string((i + 3) % 25));
  }
  return GameStartMessage({.yourPlayer = 2,
                           .p1Champion = "hero_Alder",
                           .p2Champion = "hero_Birch",
                           .p1Castle = "castle_keep",
                           .p2Castle = "castle_tower",
                           .p1HandSize = 4,
                           .p2HandSize = 4,
                           .seed = seed,
                           .p1Deck = first,
                           .p2Deck = second});
}

// --- The views ---------------------------------------------------------------------------------------

TEST_F(MultiplayerGameScreenTest, AClientWaitsUnderItsStatusThenShowsTheMatchWithTheNetworkedPanel) {
  MultiplayerGameScreen& screen = openScreen(memoryLanClient());
  scheduler.advanceBy(50);
  EXPECT_EQ(screen.view(), MultiplayerGameScreen::View::loading);
  EXPECT_EQ(screen.titleText(), "Multiplayer");
  EXPECT_EQ(screen.statusText(), "Waiting for host to start game...");

  sendFromHost(screenTestStart(41));
  ASSERT_TRUE(pump([&] { return screen.view() == MultiplayerGameScreen::View::match; }));
  ASSERT_NE(screen.matchView(), nullptr);
  ASSERT_NE(screen.sidePanel(), nullptr);
  EXPECT_EQ(screen.sidePanel()->peerName(), "Ann");
  EXPECT_EQ(screen.sidePanel()->leaveButton()->label(), "Disconnect");

  screen.match().controller()->onError("Not enough Flow");
  EXPECT_TRUE(screen.errorBar()->isShowing());
  EXPECT_EQ(screen.errorBar()->text(), "Not enough Flow");
  EXPECT_EQ(screen.errorBar()->background(), QColor::fromRgba(MultiplayerGameScreen::kErrorBarColor));
  scheduler.advanceBy(MultiplayerGameScreen::kErrorBarMs + 10);
  EXPECT_FALSE(screen.errorBar()->isShowing()) << "the bar stays for 3 s";
}

TEST_F(MultiplayerGameScreenTest, AStartWithoutASeedShowsTheErrorViewWhoseBackClosesTheScreen) {
  MultiplayerGameScreen& screen = openInNavigator(memoryLanClient());
  scheduler.advanceBy(50);
  sendFromHost(screenTestStart(std::nullopt));
  ASSERT_TRUE(pump([&] { return screen.view() == MultiplayerGameScreen::View::error; }));
  EXPECT_EQ(screen.errorViewText(), "Exception: Host did not provide a game seed — cannot sync");
  EXPECT_EQ(screen.titleText(), "Multiplayer");

  QTest::mouseClick(screen.errorBackButton(), Qt::LeftButton, {}, screen.errorBackButton()->rect().center());
  EXPECT_TRUE(pump([&] { return navigator->routeNames() == Names{"/main-menu"} && !navigator->isTransitioning(); }))
      << "a screen opened first has nothing below it and falls back to the main menu";
}

TEST_F(MultiplayerGameScreenTest, TheHostLeavingAnUndecidedMatchAsksOnlyForTheWayBackToTheMenu) {
  MultiplayerGameScreen& screen = openInNavigator(memoryLanClient());
  scheduler.advanceBy(50);
  sendFromHost(screenTestStart(41));
  ASSERT_TRUE(pump([&] { return screen.view() == MultiplayerGameScreen::View::match; }));

  // Closing the far end plays the host leaving. On a LAN link the match is decided at once for the
  // player who stays; in the online test further down, a lost link brings a reconnecting bar and
  // no winner.
  memoryPeer->close();
  ASSERT_TRUE(pump([&] { return screen.dialog() != nullptr; }));
  ConfirmDialog& dialog = *screen.dialog();
  EXPECT_EQ(dialog.title(), "Opponent Disconnected");
  EXPECT_EQ(dialog.message(), "Your opponent has left the game.");
  ASSERT_EQ(dialog.buttons().size(), 1u);
  EXPECT_EQ(dialog.buttons()[0]->label(), "Return to Menu");
  EXPECT_FALSE(dialog.look().dismissible);
  EXPECT_EQ(screen.match().controller()->winnerName, "Bob");
  EXPECT_EQ(screen.match().controller()->gameOverReason, "Opponent disconnected");

  DialogButtonView* leave = dialog.buttons()[0];
  // The simulated click goes to the widget without moving the system cursor, so the cursor is
  // placed on the button as well and both name the same spot.
  QCursor::setPos(leave->mapToGlobal(leave->rect().center()));
  QTest::mouseClick(leave, Qt::LeftButton, {}, leave->rect().center());
  EXPECT_TRUE(pump([&] { return navigator->routeNames() == Names{"/main-menu"} && !navigator->isTransitioning(); }));
}

// The host found the two copies of the match apart and says so: the client stops too, records no
// result, and its only way is to leave.
TEST_F(MultiplayerGameScreenTest, AHostThatFindsTheGamesApartLeavesTheClientOnlyTheWayOut) {
  MultiplayerGameScreen& screen = openInNavigator(memoryLanClient());
  scheduler.advanceBy(50);
  sendFromHost(screenTestStart(41));
  ASSERT_TRUE(pump([&] { return screen.view() == MultiplayerGameScreen::View::match; }));

  // Any two fingerprints that differ would do here: the client stops on the host's word, not on a
  // comparison of its own.
  sendFromHost(MatchSplitMessage({.action = "move", .expectedFingerprint = 7u, .foundFingerprint = 8u}));
  ASSERT_TRUE(pump([&] { return screen.dialog() != nullptr; }));
  ConfirmDialog& dialog = *screen.dialog();
  EXPECT_EQ(dialog.title(), "Match Stopped");
  EXPECT_EQ(dialog.message(), "The two games disagree — this match cannot go on");
  ASSERT_EQ(dialog.buttons().size(), 1u);
  EXPECT_FALSE(dialog.look().dismissible);
  EXPECT_TRUE(screen.match().isSplit());
  EXPECT_EQ(screen.match().controller()->winnerName, std::nullopt);
  // The host leaving afterwards gives this side no win by default.
  memoryPeer->close();
  // A condition that stays false makes pump run all 20 steps, 400 ms of virtual time, so that a
  // late reaction to the close would show in the two checks that follow.
  pump([] { return false; }, 20);
  EXPECT_EQ(screen.match().controller()->winnerName, std::nullopt);
  EXPECT_EQ(screen.dialog(), &dialog);

  DialogButtonView* leave = dialog.buttons()[0];
  EXPECT_EQ(leave->label(), "Leave");
  QCursor::setPos(leave->mapToGlobal(leave->rect().center()));
  QTest::mouseClick(leave, Qt::LeftButton, {}, leave->rect().center());
  EXPECT_TRUE(pump([&] { return navigator->routeNames() == Names{"/main-menu"} && !navigator->isTransitioning(); }));
}

// An online client whose server goes away for good: the bar holds while the link reconnects, then
// the link-lost view offers Rejoin and Leave; the match takes no input meanwhile and records no
// result.
TEST_F(MultiplayerGameScreenTest, AnOnlineLinkThatNeverComesBackHoldsTheBarThenOffersRejoinOrLeave) {
  NetworkedMatchInputs inputs = memoryLanClient();
  inputs.config = game_modes::online("ada", Player::player2, "ws://game.test", "zed");
  MultiplayerGameScreen& screen = openScreen(std::move(inputs));
  scheduler.advanceBy(50);
  sendFromHost(screenTestStart(41));
  ASSERT_TRUE(pump([&] { return screen.view() == MultiplayerGameScreen::View::match; }));

  // The server stops first, so the screen's attempts to reconnect find nothing listening and the
  // link-lost dialog comes in the end.
  memoryServer->close();
  memoryPeer->close();
  scheduler.advanceBy(10);
  EXPECT_TRUE(screen.errorBar()->isShowing());
  EXPECT_EQ(screen.errorBar()->text(), "Connection lost — reconnecting...");
  // Longer than an ordinary error bar stays, which tells a bar held on purpose from one that has
  // not run out yet.
  scheduler.advanceBy(MultiplayerGameScreen::kErrorBarMs + 10);
  EXPECT_TRUE(screen.errorBar()->isShowing()) << "held while the link reconnects";
  EXPECT_EQ(screen.dialog(), nullptr);
  EXPECT_FALSE(screen.matchView()->isEnabled()) << "the match takes no input while its link is down";

  ASSERT_TRUE(pump([&] { return screen.dialog() != nullptr; }));
  EXPECT_EQ(screen.dialog()->title(), "Connection Lost");
  EXPECT_EQ(screen.dialog()->message().toStdString(), NetworkedMatch::kLinkLostText);
  ASSERT_EQ(screen.dialog()->buttons().size(), 2u);
  EXPECT_EQ(screen.dialog()->buttons()[0]->label(), "Leave");
  EXPECT_EQ(screen.dialog()->buttons()[1]->label(), "Rejoin");
  EXPECT_FALSE(screen.errorBar()->isShowing());
  EXPECT_FALSE(screen.matchView()->isEnabled());
  EXPECT_FALSE(screen.match().controller()->winnerName.has_value()) << "a dropped link is no result";
}

// Rejoin after a lost link asks the account service for the running match and takes the seat with
// the fresh token it gives: a rejoined match screen, naming the opponent, replaces this one. With
// no match running any more, the player is told and the view stays.
TEST_F(MultiplayerGameScreenTest, RejoinAfterALostLinkTakesTheSeatAgainWithAFreshToken) {
  const std::string service = "http://accounts.test:5000";
  http.reply(HttpMethod::post, service + "/api/auth/login",
             {200, R"({"token":"tok-1","user":{"userId":"u-1","username":"ada","currentElo":1000}})"});
  bool loggedIn = false;
  tasks.spawn([](AuthService& account, bool& done) -> Task<void> {
    done = (co_await account.login("ada", "a good password")).success;
  }(accounts, loggedIn));
  ASSERT_TRUE(pump([&] { return loggedIn; }));

  NetworkedMatchInputs inputs = memoryLanClient();
  inputs.config = game_modes::online("ada", Player::player2, "ws://game.test", "zed");
  MultiplayerGameScreen& lost = openInNavigator(std::move(inputs));
  // Gives the screen the network over which a rejoin connects, here the in-memory one on which the
  // room below listens.
  lost.offerRejoin(memoryNetwork);
  scheduler.advanceBy(50);
  sendFromHost(screenTestStart(41));
  ASSERT_TRUE(pump([&] { return lost.view() == MultiplayerGameScreen::View::match; }));
  memoryServer->close();
  memoryPeer->close();
  ASSERT_TRUE(pump([&] { return lost.dialog() != nullptr; }));

  // The room's seat address, on the memory network: it accepts the join it hears.
  std::shared_ptr<WebSocket> seat;
  // Socket, subscription and list of joins are declared before the room, whose callbacks refer to
  // them, so they outlive it and are still there when frames arrive.
  Subscription seatListener;
  std::vector<JoinRequestFields> joins;
  const std::unique_ptr<WebSocketServer> room =
      memoryNetwork.listen("127.0.0.1", 0, 1 << 20, {.onConnection = [&](std::shared_ptr<WebSocket> link) {
                             seat = std::move(link);
                             seatListener = seat->listen({.onFrame = [&](const WebSocketFrame& frame) {
                               const MessagePtr message = GameMessage::decode(frame.payload);
                               if (const auto* join = message->as<JoinRequest>()) {
                                 joins.push_back(*join);
                                 seat->sendText(JoinAccepted({.playerNumber = 2, .roomId = "r-9"}).encode());
                               }
                             }});
                           }});
  const std::string seatUrl = "ws://127.0.0.1:" + std::to_string(room->port()) + "/game?seat=k-2";

  http.reply(HttpMethod::get, service + "/api/matches/active", {200, R"({"hasActiveGame":false})"});
  // The first attempt is called directly and finds no running match; the second, further down,
  // goes through the dialog's button. That the old dialog is still there with its buttons is what
  // makes the second possible.
  lost.rejoin();
  ASSERT_TRUE(pump([&] { return !lost.isRejoining(); }));
  EXPECT_EQ(lost.errorBar()->text(), "Rejoin failed: Exception: The match is no longer running");
  ASSERT_NE(lost.dialog(), nullptr) << "the way out stays open";
  EXPECT_EQ(lost.dialog()->buttons()[1]->label(), "Rejoin");

  // The JSON is pieced together around seatUrl: the first raw string ends with the quote that
  // opens the gameServerUrl value, and the second begins with the quote that closes it.
  http.reply(HttpMethod::get, service + "/api/matches/active",
             {200, R"({"hasActiveGame":true,"gameId":"g","matchId":"m","gameServerUrl":")" + seatUrl +
                       R"(","roomId":"r-9","playerNumber":2,"gameToken":"fresh-token","opponentUsername":"zed"})"});
  // The wait that follows is for the dialog to be visible and laid out, since a button without a
  // size has no centre to click.
  ConfirmDialog* asked = lost.dialog();
  (void)pump([&] { return asked->isVisible() && asked->buttons()[1]->width() > 0; });
  DialogButtonView* rejoin = asked->buttons()[1];
  QCursor::setPos(rejoin->mapToGlobal(rejoin->rect().center()));
  QTest::mouseClick(rejoin, Qt::LeftButton, {}, rejoin->rect().center());
  ASSERT_TRUE(pump([&] {
    // `lost` is compared by address alone, because the screen may be gone once another has taken
    // its place. Its error bar is read in the failure message, which is built if the wait ran out.
    auto* now = dynamic_cast<MultiplayerGameScreen*>(navigator->currentPage());
    return now != nullptr && now != &lost && !navigator->isTransitioning();
  })) << lost.errorBar()->text().toStdString();
  ASSERT_EQ(joins.size(), 1u);
  EXPECT_EQ(joins.front().token, "fresh-token");
  EXPECT_EQ(joins.front().roomId, "r-9");
  EXPECT_EQ(joins.front().playerName, "ada");
  auto* rejoined = dynamic_cast<MultiplayerGameScreen*>(navigator->currentPage());
  EXPECT_TRUE(rejoined->match().inputs().rejoin);
  EXPECT_EQ(rejoined->match().inputs().config.remotePlayerName, "zed");
  EXPECT_EQ(rejoined->match().inputs().config.localPlayer, Player::player2);
  // One route in all: the rejoined screen replaced the lost one and was not pushed over it.
  EXPECT_EQ(navigator->routeNames(), Names{std::string(MultiplayerGameScreen::kRoute)});
}

// The opponent's dropped link is told over the match, with the seconds the server still holds the
// seat counting down; it goes once the opponent is back.
TEST_F(MultiplayerGameScreenTest, AnOpponentWhoseLinkDroppedIsToldWithTheSecondsLeft) {
  NetworkedMatchInputs inputs = memoryLanClient();
  inputs.config = game_modes::online("ada", Player::player2, "ws://game.test", "zed");
  MultiplayerGameScreen& screen = openScreen(std::move(inputs));
  scheduler.advanceBy(50);
  sendFromHost(screenTestStart(41));
  ASSERT_TRUE(pump([&] { return screen.view() == MultiplayerGameScreen::View::match; }));
  EXPECT_TRUE(screen.opponentAwayNotice()->isHidden());

  sendFromHost(OpponentLinkMessage({.away = true, .secondsLeft = 60}));
  ASSERT_FALSE(screen.opponentAwayNotice()->isHidden());
  EXPECT_EQ(screen.opponentAwayNotice()->text(), "Opponent disconnected — waiting up to 60 s");
  EXPECT_TRUE(screen.matchView()->isEnabled()) << "the player may go on looking at the board";
  // Five virtual seconds take the notice from 60 to 55 without a further message, so the screen
  // counts down on its own.
  scheduler.advanceBy(5'000);
  EXPECT_EQ(screen.opponentAwayNotice()->text(), "Opponent disconnected — waiting up to 55 s");
  const QRect notice = screen.opponentAwayNotice()->geometry();
  EXPECT_TRUE(screen.rect().contains(notice));
  // QRect::center and the halved width may round to neighbouring pixels, so a difference of one is
  // allowed.
  EXPECT_NEAR(notice.center().x(), screen.width() / 2, 1);

  sendFromHost(OpponentLinkMessage({}));
  EXPECT_TRUE(screen.opponentAwayNotice()->isHidden());
}

// Leaving a running match is asked first; "Stay" keeps the match. Once the match is over the way
// out is at once, and the result's BACK of an online match returns to the online hub below.
TEST_F(MultiplayerGameScreenTest, DisconnectAsksWhileTheMatchRunsAndTheResultsBackReturnsToTheHub) {
  // The fixture registers the main menu but not the hub. The stack built below is main menu, hub,
  // match, so leaving has to uncover the hub and not fall back to the menu as a screen opened
  // first does.
  routes.add("/online-mode", [] { return std::make_unique<QWidget>(); });
  NetworkedMatchInputs inputs = memoryLanClient();
  inputs.config = game_modes::online("ada", Player::player2, "ws://game.test", "zed");
  navigator = std::make_unique<AppNavigator>(routes, frames);
  navigator->resize(1600, 900);
  navigator->show();
  navigator->openFirst("/main-menu");
  navigator->push("/online-mode");
  navigator->push(MultiplayerGameScreen::kRoute, std::make_shared<NetworkedMatchInputs>(std::move(inputs)));
  ASSERT_TRUE(pump([&] { return !navigator->isTransitioning(); }));
  auto* screen = dynamic_cast<MultiplayerGameScreen*>(navigator->currentPage());
  ASSERT_NE(screen, nullptr);
  scheduler.advanceBy(50);
  sendFromHost(screenTestStart(41));
  ASSERT_TRUE(pump([&] { return screen->view() == MultiplayerGameScreen::View::match; }));

  const auto tapLeave = [&] {
    HostPanelButton* leave = screen->sidePanel()->leaveButton();
    QTest::mouseClick(leave, Qt::LeftButton, {}, leave->rect().center());
    scheduler.runMicrotasks();
  };
  tapLeave();
  ASSERT_NE(screen->leaveDialog(), nullptr);
  EXPECT_EQ(screen->leaveDialog()->title(), "Leave Match?");
  ASSERT_EQ(screen->leaveDialog()->buttons().size(), 2u);
  EXPECT_EQ(screen->leaveDialog()->buttons()[0]->label(), "Stay");
  EXPECT_EQ(screen->leaveDialog()->buttons()[1]->label(), "Leave");
  ConfirmDialog* asked = screen->leaveDialog();
  (void)pump([&] { return asked->isVisible() && asked->buttons()[0]->width() > 0; });
  DialogButtonView* stay = asked->buttons()[0];
  QCursor::setPos(stay->mapToGlobal(stay->rect().center()));
  QTest::mouseClick(stay, Qt::LeftButton, {}, stay->rect().center());
  scheduler.runMicrotasks();
  EXPECT_TRUE(asked->isAnswered());
  EXPECT_EQ(navigator->routeNames().back(), std::string(MultiplayerGameScreen::kRoute)) << "Stay keeps the match";
  tapLeave();
  ASSERT_NE(screen->leaveDialog(), nullptr);
  EXPECT_FALSE(screen->leaveDialog()->isAnswered()) << "asked again";
  screen->leaveDialog()->dismiss();

  // Setting the reason by hand stands for a finished match, and leaveAfterResult is called in
  // place of a click on the result's button, so no match has to be played out.
  screen->match().controller()->gameOverReason = "Opponent resigned";
  screen->leaveAfterResult();
  EXPECT_TRUE(pump([&] {
    return navigator->routeNames() == Names{"/main-menu", "/online-mode"} && !navigator->isTransitioning();
  })) << "back to the hub below, not the main menu";
}

TEST_F(MultiplayerGameScreenTest, TheResultsBackOfARejoinedMatchOpensTheHubItReplaced) {
  routes.add("/online-mode", [] { return std::make_unique<QWidget>(); });
  NetworkedMatchInputs inputs = memoryLanClient();
  inputs.config = game_modes::online("ada", Player::player2, "ws://game.test", "zed");
  // With rejoin set and just the main menu below, there is no hub to go back to, and leaving has
  // to open one above the menu. No start message is sent, so the way out is checked without a
  // running match.
  inputs.rejoin = true;
  navigator = std::make_unique<AppNavigator>(routes, frames);
  navigator->resize(1600, 900);
  navigator->show();
  navigator->openFirst("/main-menu");
  navigator->push(MultiplayerGameScreen::kRoute, std::make_shared<NetworkedMatchInputs>(std::move(inputs)));
  ASSERT_TRUE(pump([&] { return !navigator->isTransitioning(); }));
  auto* screen = dynamic_cast<MultiplayerGameScreen*>(navigator->currentPage());
  ASSERT_NE(screen, nullptr);
  screen->leaveAfterResult();
  EXPECT_TRUE(pump([&] {
    return navigator->routeNames() == Names{"/main-menu", "/online-mode"} && !navigator->isTransitioning();
  }));
}

// --- Two screens over a real loopback WebSocket -------------------------------------------------------------

TEST_F(MultiplayerGameScreenTest, AHostAndALanClientOnLoopbackReachTheMatchOnOppositeSidesAndCloseOnce) {
  LoopbackPair pair = loopbackPair();
  ASSERT_NE(pair.connection, nullptr);
  // The pointer outlives the move of pair.connection into the inputs, since the object stays where
  // it is. It belongs to the client's screen from then on and is read before that screen closes.
  GameConnection* connection = pair.connection.get();

  NetworkedMatchInputs hostInputs;
  hostInputs.config = game_modes::lanHost("Ann", "Bob");
  hostInputs.lanHost = std::move(pair.host);
  NetworkedMatchInputs clientInputs;
  clientInputs.config = game_modes::lanClient("Bob", "Ann");
  clientInputs.connection = std::move(pair.connection);
  // The client's screen goes in first and the host's last, so that pop_back closes the host and
  // leaves the client to notice.
  MultiplayerGameScreen& client = openScreen(std::move(clientInputs));
  MultiplayerGameScreen& host = openScreen(std::move(hostInputs));

  ASSERT_TRUE(pump([&] {
    return host.view() == MultiplayerGameScreen::View::match && client.view() == MultiplayerGameScreen::View::match;
  }));
  const Player hostSide = host.match().effectiveConfig().localPlayer;
  const Player clientSide = client.match().effectiveConfig().localPlayer;
  EXPECT_NE(hostSide, clientSide);
  EXPECT_EQ(host.match().sharedSeed(), client.match().sharedSeed());
  const GameState& hostState = *host.match().controller()->gameManager->gameState;
  const GameState& clientState = *client.match().controller()->gameManager->gameState;
  // Each screen holds its own copy of the match; equal deck sizes and champions for both sides
  // show that they were set up alike.
  for (const Player side : {Player::player1, Player::player2}) {
    EXPECT_EQ(hostState.getPlayerState(side).deck.size(), clientState.getPlayerState(side).deck.size());
    EXPECT_EQ(hostState.getPlayerState(side).championCard->id, clientState.getPlayerState(side).championCard->id);
  }

  // Closing the host stops its server at once: a new host binds the same port.
  UnifiedGameController* hostController = host.match().controller();
  screens.pop_back();
  EXPECT_TRUE(hostController->isDisposed);
  LanGameHost again(servers, Random(12), LanGameHostOptions{.bindAddress = "127.0.0.1", .port = pair.port});
  bool rebound = false;
  tasks.spawn([](LanGameHost& host, bool& done) -> Task<void> {
    co_await host.startHosting();
    done = true;
  }(again, rebound));
  EXPECT_TRUE(pump([&] { return rebound; }));
  // The client hears its host go: its match is won by default and it asks the way back.
  EXPECT_TRUE(pump([&] { return client.dialog() != nullptr; }));

  EXPECT_EQ(connection->state(), ConnectionState::disconnected);
  screens.pop_back();
  // stopHosting is a coroutine on `again`, a local, so the five steps have to let it finish before
  // the test ends.
  tasks.spawn(again.stopHosting());
  pump([] { return false; }, 5);
}

// A whole LAN match between two screens over loopback, a computer on each machine's own seat as the
// online bot mode plays one: the host decides it and tells its client with one game_over, and the
// two banners agree.
TEST_F(MultiplayerGameScreenTest, ALanMatchPlayedToItsResultEndsAlikeOnBothMachines) {
  // Has to be set before openScreen, which takes world.sources() for each screen.
  world.catalogue = test::quickNetworkedCatalogue();
  LoopbackPair pair = loopbackPair();
  ASSERT_NE(pair.connection, nullptr);
  // Capturing starts before the screens open, so the count of game-over lines at the end covers
  // the whole match.
  log::ScopedCapture logs;

  // Neither seat is marked human; startLocalSeat, called in the loop below, then starts the
  // computer for the machine's own seat.
  const auto computerSeat = [](GameModeConfig config) {
    config.player1IsHuman = false;
    config.player2IsHuman = false;
    return config;
  };
  NetworkedMatchInputs hostInputs;
  hostInputs.config = computerSeat(game_modes::lanHost("Ann", "Bob"));
  hostInputs.lanHost = std::move(pair.host);
  // Puts the host in the second seat: the checks at the end find it as player2 and the client as
  // player1.
  hostInputs.side = PlayerSide::moon;
  NetworkedMatchInputs clientInputs;
  clientInputs.config = computerSeat(game_modes::lanClient("Bob", "Ann"));
  clientInputs.connection = std::move(pair.connection);
  // Laid out but not drawn: the two matches play as fast as their clocks allow.
  MultiplayerGameScreen& client = openScreen(std::move(clientInputs), {1280, 800}, false);
  MultiplayerGameScreen& host = openScreen(std::move(hostInputs), {1280, 800}, false);

  // The controller is missing until the match begins. A winner name and a banner are both
  // required, and a draw has to satisfy this too, although it leaves winnerPlayer empty.
  const auto over = [](const MultiplayerGameScreen& screen) {
    const UnifiedGameController* controller = screen.match().controller();
    return controller != nullptr && controller->winnerName.has_value() && test::resultBannerOf(screen) != nullptr;
  };
  // The loop may take 60,000 steps, 20 minutes of virtual time, but pump's 20 s on the wall clock
  // still end it. The seats are started inside the condition because the controllers appear at
  // moments not known beforehand; startLocalSeat is thus called again at later steps, also on a
  // seat that plays already.
  const bool ended = pump(
      [&] {
        for (MultiplayerGameScreen* screen : {&host, &client})
          if (UnifiedGameController* controller = screen->match().controller()) test::startLocalSeat(*controller);
        return over(host) && over(client);
      },
      60'000);
  if (!ended) {
    const auto& lines = logs.lines();
    // With 200 captured lines this starts at 120, and with 80 or fewer at 0; the size is compared
    // first because an unsigned size minus 80 would wrap round.
    for (std::size_t i = lines.size() > 80 ? lines.size() - 80 : 0; i < lines.size(); ++i)
      std::cerr << lines[i].text << "\n";
    for (MultiplayerGameScreen* screen : {&host, &client}) {
      const UnifiedGameController& c = *screen->match().controller();
      const GameState& m = *c.gameManager->gameState;
      std::cerr << "local=" << playerNumber(c.localPlayer()) << " phase=" << static_cast<int>(m.phase)
                << " current=" << playerNumber(m.currentPlayer)
                << " sub=" << static_cast<int>(c.gameManager->setupSubPhase())
                << " announcing=" << c.announcingPhase.has_value() << " intro=" << c.showingPreBattleIntro
                << " champs=" << c.gameManager->getValidChampionPositions().size() << " turn=" << m.turnNumber << "\n";
    }
  }
  ASSERT_TRUE(ended) << "host turn " << host.match().controller()->gameManager->gameState->turnNumber;
  // The client's own copy of the match reaches the end as the host's does; the host's word follows
  // over the socket, which on a busy machine can take many turns of the loop.
  EXPECT_TRUE(pump([&] { return logs.contains("[LanClient] Game over: winner="); }));
  const UnifiedGameController& hostSide = *host.match().controller();
  const UnifiedGameController& clientSide = *client.match().controller();
  EXPECT_EQ(host.match().effectiveConfig().localPlayer, Player::player2);
  EXPECT_EQ(client.match().effectiveConfig().localPlayer, Player::player1);
  EXPECT_EQ(clientSide.winnerPlayer, hostSide.winnerPlayer);
  EXPECT_EQ(clientSide.gameOverReason, hostSide.gameOverReason);
  EXPECT_EQ(logs.count("[LanClient] Game over: winner="), 1u) << "one game_over, from the host";

  const GameResultType hostResult = test::resultBannerOf(host)->config().resultType;
  const GameResultType clientResult = test::resultBannerOf(client)->config().resultType;
  // Which side wins is left open, so unless the match is a draw the two banners are compared with
  // each other and not with a fixed result.
  if (!hostSide.winnerPlayer) {
    EXPECT_EQ(hostResult, GameResultType::draw);
    EXPECT_EQ(clientResult, GameResultType::draw);
  } else {
    EXPECT_NE(hostResult, GameResultType::draw);
    EXPECT_NE(hostResult, clientResult) << "one victory and one defeat";
  }
  EXPECT_EQ(test::resultBannerOf(host)->config().onNewGame, nullptr) << "a networked match offers no new game";
  EXPECT_EQ(host.dialog(), nullptr);
  EXPECT_EQ(client.dialog(), nullptr);
  // Each machine compared the other's fingerprint after its stamped actions, and they always agreed.
  for (const MultiplayerGameScreen* screen : {&host, &client}) {
    EXPECT_FALSE(screen->match().isSplit());
    ASSERT_NE(screen->match().remoteController(), nullptr);
    // A match that compared nothing would not be split either, so the count has to be above zero
    // for the isSplit check to mean anything.
    EXPECT_GT(screen->match().remoteController()->fingerprintsCompared(), 0);
  }
}

// The same match, but the host's copy alone loses a point of its champion's health once the turns
// begin: the first stamped action either way shows the two copies apart, the machine that finds it
// tells the other, and both stop without a result behind the same question.
TEST_F(MultiplayerGameScreenTest, ALanMatchWhoseTwoCopiesPartStopsWithoutAResultOnBothMachines) {
  world.catalogue = test::quickNetworkedCatalogue();
  LoopbackPair pair = loopbackPair();
  ASSERT_NE(pair.connection, nullptr);
  log::ScopedCapture logs;
  const auto computerSeat = [](GameModeConfig config) {
    config.player1IsHuman = false;
    config.player2IsHuman = false;
    return config;
  };
  NetworkedMatchInputs hostInputs;
  hostInputs.config = computerSeat(game_modes::lanHost("Ann", "Bob"));
  hostInputs.lanHost = std::move(pair.host);
  NetworkedMatchInputs clientInputs;
  clientInputs.config = computerSeat(game_modes::lanClient("Bob", "Ann"));
  clientInputs.connection = std::move(pair.connection);
  MultiplayerGameScreen& client = openScreen(std::move(clientInputs), {1280, 800}, false);
  MultiplayerGameScreen& host = openScreen(std::move(hostInputs), {1280, 800}, false);

  // Makes the change happen once; without it each further step of the loop would take another
  // point.
  bool planted = false;
  const bool parted = pump(
      [&] {
        for (MultiplayerGameScreen* screen : {&host, &client})
          if (UnifiedGameController* controller = screen->match().controller()) test::startLocalSeat(*controller);
        const UnifiedGameController* controller = host.match().controller();
        // The change waits for turn 1 and for the champion's unit to exist; if the unit is
        // missing, the flag stays false and the next step tries again. Just the host's copy is
        // touched, through its own gameState, so the two fingerprints differ from then on.
        if (!planted && controller != nullptr && controller->gameManager->gameState &&
            controller->gameManager->gameState->turnNumber >= 1) {
          PlayerState& side =
              controller->gameManager->gameState->getPlayerState(host.match().effectiveConfig().localPlayer);
          if (side.championUnit) {
            side.championUnit->hp -= 1;
            planted = true;
          }
        }
        // Both flags and both dialogs are awaited, since the machine that finds the difference
        // stops first and the other follows when its message arrives.
        return host.match().isSplit() && client.match().isSplit() && host.dialog() != nullptr &&
               client.dialog() != nullptr;
      },
      60'000);
  ASSERT_TRUE(parted) << "planted " << planted;
  // Both screens log into one capture, and either may be the finder, so the test asks for one line
  // of the finder and one of the machine told, not whose they are.
  EXPECT_TRUE(logs.contains("[Multiplayer] The two games disagree after the peer's "));
  EXPECT_TRUE(logs.contains("[Multiplayer] The peer found the two games disagree after this side's "));
  for (MultiplayerGameScreen* screen : {&host, &client}) {
    EXPECT_EQ(screen->match().controller()->winnerName, std::nullopt) << "no result";
    EXPECT_EQ(screen->dialog()->message(), "The two games disagree — this match cannot go on");
    ASSERT_EQ(screen->dialog()->buttons().size(), 1u);
    EXPECT_EQ(screen->dialog()->buttons()[0]->label(), "Leave");
  }
  const int hostTurn = host.match().controller()->gameManager->gameState->turnNumber;
  // 200 steps are 4 s of virtual time in which a match still running could move on.
  pump([] { return false; }, 200);
  EXPECT_EQ(host.match().controller()->gameManager->gameState->turnNumber, hostTurn) << "the match stopped";
}

// The acting unit's box counts down the last ten seconds of its clock, and at zero the unit waits:
// the box goes, and the match log says why.
TEST_F(MultiplayerGameScreenTest, TheActingUnitsBoxCountsDownTheLastTenSecondsOfItsClock) {
  MultiplayerGameScreen& screen = openScreen(memoryLanClient());
  scheduler.advanceBy(50);
  sendFromHost(screenTestStart(41));
  ASSERT_TRUE(pump([&] { return screen.view() == MultiplayerGameScreen::View::match; }));
  UnifiedGameController& controller = *screen.match().controller();
  GameState& match = *controller.gameManager->gameState;
  TurnManager& turns = *controller.gameManager->turnManager;
  // The unit belongs to player2, the seat that screenTestStart gives the client, since the turn
  // under test is one of the client's own.
  const auto knight =
      std::make_shared<UnitOnBoard>(test::unitCard("Knight"), "knight_1", Player::player2, Position{2, 2});
  ASSERT_TRUE(match.placeUnit(knight, knight->position));
  // The loop's battle turn of the client's own unit, as the loop opens it.
  match.phase = GamePhase::battlePhase;
  match.currentPlayer = Player::player2;
  // The turn is set up by hand in place of the match loop. The completer has to exist before the
  // two callbacks announce the turn, because the end of the wait is signalled through it.
  turns.currentBattleUnit = knight;
  turns.isWaitingForBattleAction = true;
  turns.battleActionCompleter.emplace();
  turns.onBattlePhaseUnitTurn(knight);
  turns.onWaitingForBattleAction();
  const std::int64_t begun = scheduler.now();
  // The screen as it shows `ms` into the turn: a frame after the change it draws.
  const auto at = [&](std::int64_t ms) {
    // The step is the distance from now to an absolute moment, so calls must come in rising order
    // of `ms`. The frame runs after the clock has moved; the other way round the panel would still
    // show the former moment.
    scheduler.advanceBy(begun + ms - scheduler.now());
    runFrames(1);
    QApplication::processEvents();
  };
  NetworkedSidePanel& panel = *screen.sidePanel();

  at(kBattleTurnLimitMs - BattleTurnClock::kShownMs - 100);
  EXPECT_EQ(panel.battleUnitText(), "Knight");
  EXPECT_TRUE(panel.battleClock()->isHidden()) << "more than ten seconds left";
  at(kBattleTurnLimitMs - BattleTurnClock::kShownMs);
  EXPECT_FALSE(panel.battleClock()->isHidden());
  EXPECT_EQ(panel.battleClock()->text(), "10 s left");
  // Seconds are rounded up: 1,500 ms left read as 2 s and 1,000 ms as 1 s, so the last full second
  // still shows as 1 and not as 0.
  at(kBattleTurnLimitMs - 1'500);
  EXPECT_EQ(panel.battleClock()->text(), "2 s left");
  at(kBattleTurnLimitMs - 1'000);
  EXPECT_EQ(panel.battleClock()->text(), "1 s left");

  at(kBattleTurnLimitMs);
  EXPECT_TRUE(panel.battleUnitBox()->isHidden()) << "the unit waits";
  EXPECT_TRUE(turns.battleActionCompleter->isCompleted());
  const std::vector<GameAction> logged = match.actionLog->actions();
  ASSERT_FALSE(logged.empty());
  EXPECT_EQ(logged.back().message, "Knight waits: time ran out");
}

}  // namespace
}  // namespace zv
