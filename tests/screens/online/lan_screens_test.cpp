/*
 * Clicks through the LAN hub, the host screen and the join screen in a real navigator, over an
 * in-memory network and a virtual clock. The fixture supplies the deck rows and registers the
 * match route with a plain page that records its inputs in handedOver. A typical test sets its
 * rows, delay or addresses, opens the hub, taps, and calls settle() to run Qt events and virtual
 * time together. It then reads the current page's widgets, or handedOver when a match should or
 * should not have started.
 */
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/log/log_capture.h"
#include "game/network/lan_game_host.h"
#include "game/network/setup_messages.h"
#include "navigation/app_navigator.h"
#include "navigation/route_table.h"
#include "navigation/screen_context.h"
#include "screens/online/lan_host_screen.h"
#include "screens/online/lan_join_screen.h"
#include "screens/online/lan_mode_screen.h"
#include "screens/online/lan_views.h"
#include "screens/online/multiplayer_game_screen.h"
#include "services/localization.h"
#include "support/lan_test_network.h"
#include "support/screen_fixture.h"
#include "widgets/host_panel_button.h"
#include "widgets/progress_ring.h"
#include "widgets/tap_area.h"

namespace zv {
namespace {

Json lanScreenDeckRow(std::int64_t id, const std::string& name, std::int64_t total) {
  Json row = Json::object();
  row["deck_id"] = id;
  row["deck_name"] = name;
  row["total_cards"] = total;
  return row;
}

// The hub, the host and the join screen in a navigator over the in-memory network; the networked
// match is a stand-in that keeps what it was handed.
class LanScreensTest : public test::ScreenFixture {
 protected:
  // The deck readers and page factories capture this and read rows and decksDelayMs when they are
  // called, not here, so a test can still set both before it opens the navigator.
  LanScreensTest() {
    context.network = &network.sources;
    sources.decks = [this]() -> Task<std::vector<Json>> {
      // Without a delay the rows come back with no virtual time passing; with one, the hub stays
      // in its loading state until the clock reaches it.
      if (decksDelayMs > 0) co_await scheduler.delay(decksDelayMs);
      co_return rows;
    };
    // Answers any id with a deck that has this castle, which is where the castle card expected
    // from the host's choice comes from.
    sources.deck = [this](std::int64_t id) -> Task<std::optional<SavedDeck>> {
      SavedDeck deck;
      deck.deckId = id;
      deck.castleCardId = "castle_keep";
      co_return deck;
    };
    routes.add("/main-menu", [] { return std::make_unique<QWidget>(); });
    routes.add(std::string(LanModeScreen::kRoute),
               [this] { return std::make_unique<LanModeScreen>(context, network.sources, sources); });
    routes.addWithArgument<std::shared_ptr<NetworkedMatchInputs>>(
        std::string(MultiplayerGameScreen::kRoute), [this](std::optional<std::shared_ptr<NetworkedMatchInputs>> given) {
          // Keeps the shared inputs alive after the page has been built, so a test can look at the
          // connection or host inside them. The route must be opened with an argument.
          handedOver.push_back(*given);
          auto page = std::make_unique<QWidget>();
          page->setObjectName(QStringLiteral("matchStandIn"));
          return page;
        });
  }
  // The pages go first, as they use the context and the network. Clearing handedOver then lets go
  // of the hosts and connections in it while the network and the scheduler are still there.
  ~LanScreensTest() override {
    navigator.reset();
    handedOver.clear();
  }

  // Calling this again replaces the navigator and its pages, which the layout test does for each
  // window size. show() is needed because a child of a hidden window reports isVisible() as false.
  void openNavigator(std::string_view first, QSize size = {1280, 720}) {
    navigator = std::make_unique<AppNavigator>(routes, frames);
    navigator->resize(size);
    navigator->show();
    navigator->openFirst(first);
    settle();
  }
  // 30 rounds of 20 ms make 600 ms of virtual time. Tests rely on that length: a 200 ms deck delay
  // is over after one call, a 2000 ms delay is not, and neither is the 5 s a host has to answer.
  void settle() {
    for (int i = 0; i < 30; ++i) {
      QApplication::processEvents();
      scheduler.advanceBy(20);
    }
  }
  template <typename Screen>
  Screen* current() const {
    return dynamic_cast<Screen*>(navigator->currentPage());
  }
  static void tap(QWidget* widget) { QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center()); }
  // The host screen opened from the hub on a machine with one network address.
  LanHostScreen* hostFromTheHub() {
    // Set before the host screen opens, so that its address list has exactly one entry to show.
    network.interfaces.interfaces = {NetworkInterfaceInfo{.name = "eth0", .addresses = {{.ip = "192.168.1.20"}}}};
    openNavigator(LanModeScreen::kRoute);
    tap(current<LanModeScreen>()->hostButton());
    settle();
    return current<LanHostScreen>();
  }
  // A player's link to the host screen's game, joined under `name`.
  std::shared_ptr<WebSocket> joinAs(LanHostScreen& host, const std::string& name) {
    auto opened = network.webSockets.connect("ws://127.0.0.1:" + std::to_string(host.state().host()->port()), 1 << 20);
    scheduler.runMicrotasks();
    std::shared_ptr<WebSocket> player = opened.value();
    player->sendText(JoinRequest({.playerName = name, .version = "0.1.0"}).encode());
    scheduler.runMicrotasks();
    return player;
  }
  // A game hosted on this network, and the join screen opened from the hub.
  LanJoinScreen* joinBesideAHost(LanGameHost& host, TaskScope& hosting) {
    hosting.spawn(host.startHosting());
    scheduler.runMicrotasks();
    openNavigator(LanModeScreen::kRoute);
    tap(current<LanModeScreen>()->joinButton());
    settle();
    return current<LanJoinScreen>();
  }
  // A host's announcement heard from the loopback address.
  void hear(const std::string& name, const std::string& room, std::int64_t port) {
    network.udp.inject(
        test::LanTestNetwork::kDiscoveryPort,
        LanAnnounce(
            {.hostName = name, .port = port, .version = "0.1.0", .playerCount = 1, .maxPlayers = 2, .roomId = room})
            .encode(),
        "127.0.0.1");
  }

  Localization texts;
  test::LanTestNetwork network{scheduler};
  ScreenContext context{scheduler, frames, settings, texts, fixedRandom(23)};
  LanModeSources sources;
  std::vector<Json> rows;
  std::int64_t decksDelayMs = 0;
  RouteTable routes;
  // Holds shared pointers, so what the match route was given stays available whatever the
  // navigator does with its own copy.
  std::vector<std::shared_ptr<NetworkedMatchInputs>> handedOver;
  std::unique_ptr<AppNavigator> navigator;
};

// --- The hub -----------------------------------------------------------------------------------------

TEST_F(LanScreensTest, TheHubHandsItsNameDeckAndSideToTheHostAndNoSideToTheJoin) {
  // The first deck is one card short of 60 on purpose of the check below, which picks it all the
  // same.
  rows = {lanScreenDeckRow(3, "Ember Rush", 59), lanScreenDeckRow(7, "Tide Wall", 60)};
  openNavigator(LanModeScreen::kRoute);
  LanModeScreen* hub = current<LanModeScreen>();
  ASSERT_NE(hub, nullptr);
  EXPECT_EQ(hub->titleBar()->title(), "LAN Play");
  EXPECT_EQ(hub->nameField()->text(), "Player");
  EXPECT_TRUE(hub->randomDeckTile()->isSelected());
  EXPECT_FALSE(hub->deckList()->isVisible());

  hub->nameField()->clear();
  // The spaces around the name are trimmed on the way to the host screen, which receives "Ann".
  QTest::keyClicks(hub->nameField(), "  Ann  ");
  tap(hub->savedDeckTile());
  ASSERT_TRUE(hub->deckList()->isVisible()) << "the list stands at the tile's end while it is chosen";
  // Choosing the tile only opens the list. No deck is picked until a row is activated, so the
  // placeholder shows.
  EXPECT_EQ(hub->deckList()->currentIndex(), -1);
  EXPECT_EQ(hub->deckList()->placeholderText(), "Select deck...");
  ASSERT_EQ(hub->deckList()->count(), 2);
  EXPECT_EQ(hub->deckList()->itemText(0), "Ember Rush");
  // Row 0 carries deck id 3, the id the host screen is expected to receive.
  Q_EMIT hub->deckList()->activated(0);
  settle();
  EXPECT_EQ(hub->deckList()->currentText(), "Ember Rush") << "a 59-card deck can be picked";
  // The chips exclude each other, and the second one stands for PlayerSide::sun in the choice
  // checked below.
  tap(hub->sideChips()[1]);
  EXPECT_TRUE(hub->sideChips()[1]->isChosen());
  EXPECT_FALSE(hub->sideChips()[0]->isChosen());

  tap(hub->hostButton());
  settle();
  LanHostScreen* host = current<LanHostScreen>();
  ASSERT_NE(host, nullptr);
  const LanPlayerChoice hosted = host->state().choice();
  EXPECT_EQ(hosted.playerName, "Ann");
  EXPECT_EQ(hosted.deckId, 3);
  EXPECT_EQ(hosted.castleCardId, "castle_keep");
  EXPECT_EQ(hosted.side, PlayerSide::sun);

  tap(host->titleBar()->backButton());
  settle();
  // Compares pointers: the same hub object must come back, not a new one with default choices.
  ASSERT_EQ(current<LanModeScreen>(), hub) << "the hub keeps its choices under the screens it opens";
  EXPECT_EQ(hub->deckList()->currentText(), "Ember Rush");
  tap(hub->joinButton());
  settle();
  LanJoinScreen* join = current<LanJoinScreen>();
  ASSERT_NE(join, nullptr);
  (void)join;
  tap(join->titleBar()->backButton());
  settle();
  EXPECT_EQ(current<LanModeScreen>(), hub);
}

TEST_F(LanScreensTest, WithoutSavedDecksTheSavedTileIsDisabledAndTheHubStillHostsARandomDeck) {
  // Shorter than the 600 ms that openNavigator() lets pass, so the empty list has been read when
  // the hub is examined.
  decksDelayMs = 200;
  rows = {};
  openNavigator(LanModeScreen::kRoute);
  LanModeScreen* hub = current<LanModeScreen>();
  ASSERT_NE(hub, nullptr);
  scheduler.advanceBy(200);
  EXPECT_FALSE(hub->savedDeckTile()->isTileEnabled());
  EXPECT_EQ(hub->savedDeckTile()->subtitle(), "No saved decks");
  // A tap on the disabled tile must change nothing, so the random deck stays selected and the list
  // stays hidden.
  tap(hub->savedDeckTile());
  EXPECT_TRUE(hub->randomDeckTile()->isSelected());
  EXPECT_FALSE(hub->deckList()->isVisible());

  // A name of spaces counts as no name and falls back to "Player". The random deck is passed on as
  // an empty deckId.
  hub->nameField()->setText("   ");
  tap(hub->hostButton());
  settle();
  LanHostScreen* host = current<LanHostScreen>();
  ASSERT_NE(host, nullptr);
  EXPECT_EQ(host->state().choice().playerName, "Player");
  EXPECT_FALSE(host->state().choice().deckId);
}

TEST_F(LanScreensTest, TheSavedDeckTileWaitsForTheDecksToBeRead) {
  // Longer than the 600 ms spent in openNavigator(), so the hub is first seen while it still
  // waits. The further 2000 ms bring the clock to 2600 and the rows have arrived.
  decksDelayMs = 2000;
  rows = {lanScreenDeckRow(3, "Ember Rush", 60)};
  openNavigator(LanModeScreen::kRoute);
  LanModeScreen* hub = current<LanModeScreen>();
  ASSERT_NE(hub, nullptr);
  EXPECT_FALSE(hub->savedDeckTile()->isTileEnabled()) << "no deck is known yet";
  scheduler.advanceBy(2000);
  ASSERT_TRUE(hub->savedDeckTile()->isTileEnabled());
  tap(hub->savedDeckTile());
  // The spinner belongs to the wait, so once the rows are there the tile opens the list in its
  // place.
  EXPECT_FALSE(hub->deckSpinner()->isVisible());
  EXPECT_TRUE(hub->deckList()->isVisible());
}

TEST_F(LanScreensTest, TheHubStandsItsPanelsSideBySideOnlyWhenWideAndScalesWithItsHeight) {
  struct Case {
    QSize size;
    bool wide;
    bool buttonsInARow;
    double scale;
  };
  // The widths sit on both sides of the limits: 601 puts the panels side by side and 600 stacks
  // them, while the two buttons still share a row at 600 but no longer at 500. The heights cover
  // three scales, 0.5, 1.0 and 1.2.
  for (const Case& c : {Case{{1280, 760}, true, true, 1.2}, Case{{601, 340}, true, true, 0.5},
                        Case{{600, 640}, false, true, 1.0}, Case{{500, 640}, false, false, 1.0}}) {
    SCOPED_TRACE(testing::Message() << c.size.width() << "x" << c.size.height());
    openNavigator(LanModeScreen::kRoute, c.size);
    LanModeScreen* hub = current<LanModeScreen>();
    ASSERT_NE(hub, nullptr);
    EXPECT_DOUBLE_EQ(hub->layout().scale, c.scale);
    const QRect deck = hub->deckPanel()->geometry();
    const QRect side = hub->sidePanel()->geometry();
    // Equal tops mean side by side. Comparing the result with c.wide checks both directions, so a
    // narrow hub with its panels in one row fails as well.
    EXPECT_EQ(deck.top() == side.top(), c.wide);
    if (c.wide) {
      // The deck panel takes 3 parts and the side panel 2, hence the factor 1.5; the 3 pixels
      // allow for rounding and for the gap between them.
      EXPECT_NEAR(deck.width(), side.width() * 1.5, 3) << "3 : 2 across";
    } else {
      EXPECT_EQ(deck.width(), side.width());
      EXPECT_NEAR(deck.height(), side.height() * 1.5, 3) << "3 : 2 down";
    }
    EXPECT_EQ(hub->hostButton()->geometry().top() == hub->joinButton()->geometry().top(), c.buttonsInARow);
    EXPECT_FALSE(deck.intersects(side));
    // Whatever the arrangement, the panels must end above the buttons.
    EXPECT_LE(side.bottom(), hub->hostButton()->geometry().top());
  }
}

// --- The host screen ---------------------------------------------------------------------------------

TEST_F(LanScreensTest, TheHostWaitsWithItsAddressesThenStartsTheMatchForTheJoinedPlayer) {
  LanHostScreen* host = hostFromTheHub();
  ASSERT_NE(host, nullptr);
  EXPECT_EQ(host->titleBar()->title(), "Host LAN Game");
  ASSERT_EQ(host->view(), LanHostScreen::View::waiting);
  EXPECT_EQ(host->headline(), "Waiting for Player 2...");
  const std::uint16_t port = host->state().host()->port();
  // The port is the one the host really got, so the text can be typed as it stands on another
  // machine.
  EXPECT_EQ(host->addressTexts(), QStringList{"192.168.1.20:" + QString::number(port)});
  EXPECT_FALSE(host->showsThisMachineOnly());
  EXPECT_EQ(host->roomText(), "Room: " + QString::fromStdString(host->state().roomId()));
  // Nobody has joined yet, so there is no one to start a match with; the button is enabled further
  // down once a player is in.
  EXPECT_FALSE(host->startButton()->isButtonEnabled());

  // 40 letters and two trailing spaces come in over the network, and 32 letters are left. The
  // shortened name is also the one the match receives.
  const std::shared_ptr<WebSocket> player = joinAs(*host, std::string(40, 'b') + "  ");
  EXPECT_EQ(host->view(), LanHostScreen::View::connected);
  EXPECT_EQ(host->headline(), "Player Connected!");
  EXPECT_EQ(host->joinedNameText(), QString(32, 'b')) << "cut to 32 characters";
  EXPECT_TRUE(host->startButton()->isButtonEnabled());

  tap(host->startButton());
  settle();
  ASSERT_EQ(handedOver.size(), 1u);
  EXPECT_EQ(handedOver[0]->config.remotePlayerName, std::string(32, 'b'));
  // On the hosting side the inputs carry the host itself, with its player still attached, so the
  // link outlives the screen that opened it.
  ASSERT_NE(handedOver[0]->lanHost, nullptr);
  EXPECT_TRUE(handedOver[0]->lanHost->hasClient());
  EXPECT_EQ(navigator->currentPage()->objectName(), "matchStandIn") << "the match replaced the host screen";
}

TEST_F(LanScreensTest, OnAMachineWithoutANetworkTheHostListsLoopbackForThisMachineOnly) {
  // No interface is set up here, unlike in hostFromTheHub(), so the screen falls back to the
  // loopback address and says so through showsThisMachineOnly().
  openNavigator(LanModeScreen::kRoute);
  tap(current<LanModeScreen>()->hostButton());
  settle();
  LanHostScreen* host = current<LanHostScreen>();
  ASSERT_NE(host, nullptr);
  ASSERT_EQ(host->view(), LanHostScreen::View::waiting);
  EXPECT_EQ(host->addressTexts(), QStringList{"127.0.0.1:" + QString::number(host->state().host()->port())})
      << "the hint's \"IP above\" is one a window on this machine can type";
  EXPECT_TRUE(host->showsThisMachineOnly());
}

TEST_F(LanScreensTest, AHostClosedBeforeItsAutomaticStartOpensNoMatchInPlaceOfTheHub) {
  LanHostScreen* host = hostFromTheHub();
  ASSERT_NE(host, nullptr);
  const std::shared_ptr<WebSocket> player = joinAs(*host, "Bo");
  ASSERT_EQ(host->view(), LanHostScreen::View::connected);
  // The back button just before the match would start by itself, which it does while the host
  // screen still slides away.
  scheduler.advanceBy(LanHostState::kAutoStartDelayMs - 100);
  navigator->pop();
  settle();
  EXPECT_TRUE(handedOver.empty());
  // The hub must be the sole route left: a match opened late would have taken its place or been
  // put on top of it.
  EXPECT_EQ(navigator->routeNames(), std::vector<std::string>{std::string(LanModeScreen::kRoute)});
}

TEST_F(LanScreensTest, AHostThatCannotBindShowsTheFailureAndItsBackClosesTheScreen) {
  // A fixed port is needed here, as with port 0 the host would get a free one and could not fail.
  // squatter holds that port until the test ends.
  network.sources.lanGamePort = 41990;
  auto squatter = network.webSockets.listen("127.0.0.1", 41990, 1024, {});
  openNavigator(LanModeScreen::kRoute);
  tap(current<LanModeScreen>()->hostButton());
  settle();
  LanHostScreen* host = current<LanHostScreen>();
  ASSERT_NE(host, nullptr);
  ASSERT_EQ(host->view(), LanHostScreen::View::error);
  EXPECT_EQ(host->errorText(), "Failed to start hosting: Address already in use");
  tap(host->errorBackButton());
  settle();
  EXPECT_NE(current<LanModeScreen>(), nullptr);
}

// --- The join screen ---------------------------------------------------------------------------------

TEST_F(LanScreensTest, TheJoinListsHeardGamesAndATappedOneOpensTheMatch) {
  // A real host on a free port. It is a local, so it is destroyed before the fixture closes the
  // navigator.
  LanGameHost host(network.webSockets, Random(4), LanGameHostOptions{.bindAddress = "127.0.0.1", .port = 0});
  TaskScope hosting;
  LanJoinScreen* join = joinBesideAHost(host, hosting);
  ASSERT_NE(join, nullptr);
  EXPECT_EQ(join->titleBar()->title(), "Join LAN Game");
  EXPECT_TRUE(join->showsEmptyList());
  EXPECT_EQ(join->addressField()->placeholderText(), "192.168.1.100:41235");

  // Two rooms give two rows in the order they were heard. Ann's row leads to the real host, while
  // Cy's port has no server and is there for the list alone.
  hear("Ann", "room01", host.port());
  hear("Cy", "room02", 41235);
  settle();
  ASSERT_EQ(join->gameRows().size(), 2u);
  EXPECT_FALSE(join->showsEmptyList());
  EXPECT_EQ(join->gameRows()[0]->title(), "Ann's Game");
  EXPECT_EQ(join->gameRows()[0]->subtitle(), "127.0.0.1:" + QString::number(host.port()));
  EXPECT_EQ(join->gameRows()[1]->title(), "Cy's Game");

  tap(join->gameRows()[0]);
  // Checked before settle(), because the whole join fits into the 600 ms that follow.
  EXPECT_TRUE(join->showsConnecting());
  settle();
  ASSERT_EQ(handedOver.size(), 1u);
  EXPECT_EQ(handedOver[0]->config.remotePlayerName, "Ann");
  // The name field was left alone, so the host hears the hub's default name.
  EXPECT_EQ(host.clientName(), "Player");
  host.onPlayerLeft = {};
}

TEST_F(LanScreensTest, AJoinClosedWhileItConnectsOpensNoMatchInPlaceOfTheHub) {
  LanGameHost host(network.webSockets, Random(4), LanGameHostOptions{.bindAddress = "127.0.0.1", .port = 0});
  TaskScope hosting;
  LanJoinScreen* join = joinBesideAHost(host, hosting);
  ASSERT_NE(join, nullptr);
  hear("Ann", "room01", host.port());
  settle();
  ASSERT_EQ(join->gameRows().size(), 1u);
  // The back button right after the tap: the host's answer comes while the screen slides away.
  tap(join->gameRows()[0]);
  // Nothing runs between the tap and the pop, so the connection is still being made when the
  // screen is closed and the host's answer arrives during settle().
  navigator->pop();
  settle();
  EXPECT_TRUE(handedOver.empty());
  EXPECT_EQ(navigator->routeNames(), std::vector<std::string>{std::string(LanModeScreen::kRoute)});
  host.onPlayerLeft = {};
}

TEST_F(LanScreensTest, TheJoinShowsAFullHostsReasonInItsRedBox) {
  LanGameHost host(network.webSockets, Random(4),
                   LanGameHostOptions{.bindAddress = "127.0.0.1", .port = 0, .hostName = "Ann"});
  TaskScope hosting;
  LanJoinScreen* join = joinBesideAHost(host, hosting);
  ASSERT_NE(join, nullptr);
  const std::string address = "127.0.0.1:" + std::to_string(host.port());
  auto opened = network.webSockets.connect("ws://" + address, 1 << 20);
  scheduler.runMicrotasks();
  const std::shared_ptr<WebSocket> cy = opened.value();
  // Cy takes the one free seat over a plain socket. The assertion below makes sure of it before
  // the screen tries, since otherwise the join would succeed and the test would check the wrong
  // thing.
  cy->sendText(JoinRequest({.playerName = "Cy", .version = "0.1.0"}).encode());
  scheduler.runMicrotasks();
  ASSERT_EQ(host.clientName(), "Cy");

  // Typed without a scheme, as a player would enter it; the port must be given because the host is
  // not on the default one.
  join->addressField()->setText(QString::fromStdString(address));
  tap(join->connectButton());
  settle();
  EXPECT_FALSE(join->showsConnecting());
  EXPECT_EQ(join->errorBoxText(), "Game is full");
  EXPECT_TRUE(handedOver.empty());
  host.onPlayerLeft = {};
}

TEST_F(LanScreensTest, TheJoinShowsAnEmptyAddressAndASilentHostInItsRedBox) {
  openNavigator(LanModeScreen::kRoute);
  tap(current<LanModeScreen>()->joinButton());
  settle();
  LanJoinScreen* join = current<LanJoinScreen>();
  ASSERT_NE(join, nullptr);
  EXPECT_EQ(join->errorBoxText(), "");
  // An empty field is refused on the spot, so the text is there without any virtual time passing.
  tap(join->connectButton());
  EXPECT_EQ(join->errorBoxText(), "Enter an IP address");

  // Keeps the accepted link open, so the screen meets silence and not a closed socket. It is
  // declared before the server because the callback writes to it by reference.
  std::shared_ptr<WebSocket> peer;
  auto silent = network.webSockets.listen("127.0.0.1", 0, 1 << 20,
                                          {.onConnection = [&peer](std::shared_ptr<WebSocket> link) { peer = link; }});
  join->addressField()->setText("127.0.0.1:" + QString::number(silent->port()));
  // The Return key must start the join just as the connect button does.
  QTest::keyClick(join->addressField(), Qt::Key_Return);
  scheduler.advanceBy(10);
  EXPECT_TRUE(join->showsConnecting());
  // Together with the 10 ms above this makes 5010 ms, just past the 5 s the host has to answer. A
  // silent host is reported with the same words as one that refuses.
  scheduler.advanceBy(LanJoinState::kJoinAnswerMs);
  EXPECT_FALSE(join->showsConnecting());
  EXPECT_EQ(join->errorBoxText(), "Connection rejected by host");
  EXPECT_TRUE(handedOver.empty());
}

}  // namespace
}  // namespace zv
