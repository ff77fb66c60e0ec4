/*
 * Plays one LAN game from end to end between two machines in a single process: hosting, discovery,
 * join, match, result and a late join that is refused. Each machine has its own sockets, accounts
 * and navigator, while the scheduler, frames, settings and the world of decks and controllers are
 * shared. Messages travel over real Qt sockets on loopback, but game time is virtual, so pump()
 * alternates Qt events with virtual steps until a condition holds. Pages are replaced as the game
 * proceeds, so the test looks up the current page again at each stage.
 */
#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QTest>
#include <QUdpSocket>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "audio/sound_manager.h"
#include "core/log/log_capture.h"
#include "core/platform/memory_http_client.h"
#include "core/platform/network_interfaces.h"
#include "core/platform/preferences.h"
#include "core/platform/secure_storage.h"
#include "game/game_state.h"
#include "game/orchestration/game_manager.h"
#include "game/unified/unified_game_controller.h"
#include "navigation/app_navigator.h"
#include "navigation/route_table.h"
#include "navigation/screen_context.h"
#include "online/lan_join_state.h"
#include "online/network_sources.h"
#include "screens/online/lan_host_screen.h"
#include "screens/online/lan_join_screen.h"
#include "screens/online/lan_mode_screen.h"
#include "screens/online/multiplayer_game_screen.h"
#include "services/auth_service.h"
#include "services/localization.h"
#include "services/qt/qt_udp_socket.h"
#include "services/qt/qt_web_socket.h"
#include "services/qt/qt_web_socket_server.h"
#include "support/fake_audio_engine.h"
#include "support/networked_match_support.h"
#include "support/networked_screen_support.h"
#include "support/screen_fixture.h"
#include "vfx/player_portrait_vfx_controller.h"
#include "widgets/host_panel_button.h"

namespace zv {
namespace {

// How long the join or the played match may take on the wall clock.
constexpr std::int64_t kLanPlayWallMs = 30'000;
// Virtual time added per pump step, however long the step takes on the wall clock.
constexpr std::int64_t kLanPlayStepMs = 20;
// The deck list, the deck reader and world.decks must agree on this id, because the reader looks
// it up with at(), which throws for an unknown one.
constexpr std::int64_t kLanPlayDeckId = 5;

// One machine of the LAN: its own network sources over real sockets on 127.0.0.1, its own
// navigator that opens on the hub, and a networked match in which the computer plays its seat.
struct LanPlayMachine {
  LanPlayMachine(Scheduler& scheduler, FrameTicker& frames, UISettings& settings, std::uint16_t discoveryPort,
                 test::NetworkedTestWorld& world, std::uint64_t seed)
      : http(scheduler), context{scheduler, frames, settings, texts, fixedRandom(seed)} {
    // Port 0 lets the system choose the game port, so the test reads the real one from the host.
    // The discovery port is passed in instead, since both machines must use the same one to hear
    // each other.
    sources.lanGamePort = 0;
    sources.lanDiscoveryPort = discoveryPort;
    sources.lanBindAddress = "127.0.0.1";
    // Announcements are sent to loopback rather than to a broadcast address, so they stay on this
    // computer.
    sources.lanBroadcastAddress = "127.0.0.1";
    context.network = &sources;
    LanModeSources decks;
    decks.decks = []() -> Task<std::vector<Json>> {
      Json row = Json::object();
      row["deck_id"] = kLanPlayDeckId;
      row["deck_name"] = "Raiders";
      row["total_cards"] = 60;
      co_return std::vector<Json>{row};
    };
    decks.deck = [&world](std::int64_t id) -> Task<std::optional<SavedDeck>> { co_return world.decks.at(id); };
    routes.add("/main-menu", [] { return std::make_unique<QWidget>(); });
    // The factory copies decks because that variable ends with the constructor, while pages are
    // built later. It also uses this, so the machine must outlive its navigator.
    routes.add(std::string(LanModeScreen::kRoute),
               [this, decks] { return std::make_unique<LanModeScreen>(context, sources, decks); });
    routes.addWithArgument<std::shared_ptr<NetworkedMatchInputs>>(
        std::string(MultiplayerGameScreen::kRoute),
        [this, &world](std::optional<std::shared_ptr<NetworkedMatchInputs>> given) {
          // Moves the inputs out of the shared object, so one set of inputs opens one match. The
          // route must be given a non-null argument, as neither the optional nor the pointer is
          // checked.
          NetworkedMatchInputs inputs = std::move(**given);
          // The computer plays this machine's seat.
          inputs.config.player1IsHuman = false;
          // The two machines end up with different local players, so both flags are cleared and it
          // does not matter which seat this one gets.
          inputs.config.player2IsHuman = false;
          return std::make_unique<MultiplayerGameScreen>(context, accounts, std::move(inputs), world.sources());
        });
    navigator = std::make_unique<AppNavigator>(routes, frames);
    navigator->resize(1280, 800);
    // Comes last because the hub is built from the routes, the context and the sources set up
    // above.
    navigator->openFirst(LanModeScreen::kRoute);
  }
  // The pages go first, while the context, sources and accounts they refer to still exist.
  ~LanPlayMachine() { navigator.reset(); }

  template <typename Screen>
  Screen* current() const {
    // Gives null while another kind of page is shown, which lets the pump conditions wait for a
    // screen to appear.
    return dynamic_cast<Screen*>(navigator->currentPage());
  }

  Localization texts;
  MemoryHttpClient http;
  MemorySecureStorage secrets;
  MemoryPreferences preferences;
  AuthService accounts{http, secrets, "http://accounts.test:5000", &preferences};
  QtWebSocketClient webSockets;
  QtWebSocketServerFactory servers;
  QtUdpSocketFactory udp;
  MemoryNetworkInterfaces interfaces;
  // Binds references to the members above, so those must stay declared before it.
  NetworkSources sources{.http = http,
                         .secureStorage = secrets,
                         .webSockets = webSockets,
                         .webSocketServers = servers,
                         .udp = udp,
                         .interfaces = interfaces,
                         .accounts = accounts};
  ScreenContext context;
  RouteTable routes;
  std::unique_ptr<AppNavigator> navigator;
};

// Binding to port 0 makes the system pick a free port. The probe closes on return, which leaves
// the number for the machines to bind.
std::uint16_t lanPlayFreeUdpPort() {
  QUdpSocket probe;
  probe.bind(QHostAddress::LocalHost, 0);
  return probe.localPort();
}

// Two machines on one loopback: Ann hosts from her hub, Bob finds her game in his list and taps it,
// and the two computers play the match to its result on both screens.
class LanPlayTest : public test::ScreenFixture {
 protected:
  // The member initializers have run by now, so both machines already show their hubs. They hold
  // the world by reference, and it is filled here before the test picks a deck.
  LanPlayTest() {
    SoundManager::resetInstance();
    SoundManager::configure(std::make_shared<test::FakeAudioEngine>(), scheduler);
    PlayerPortraitVfxController::configureInstance(scheduler);
    world.catalogue = test::quickNetworkedCatalogue();
    SavedDeck raiders;
    raiders.deckId = kLanPlayDeckId;
    raiders.deckName = "Raiders";
    raiders.kingCardId = "hero_Alder";
    raiders.castleCardId = "castle_keep";
    raiders.relicCardIds = "relic_orb";
    // 20 units with 3 copies each make the 60 cards given as totalCards below and in the hub's
    // deck row.
    for (int i = 0; i < 20; ++i) raiders.cardCounts.insert_or_assign("unit_" + std::to_string(i), 3);
    raiders.totalCards = 60;
    raiders.isValid = true;
    world.decks[kLanPlayDeckId] = raiders;
  }
  // The screens go before the controllers they show are disposed. The extra 100 ms and the Qt
  // events let work still queued finish while the two singletons exist, and these are reset last.
  ~LanPlayTest() override {
    bob.reset();
    ann.reset();
    for (const auto& controller : world.built) controller->dispose();
    scheduler.advanceBy(100);
    QApplication::processEvents();
    SoundManager::resetInstance();
    PlayerPortraitVfxController::resetInstance();
  }

  // Stops at whichever limit comes first: 30 s on the wall clock, or 60,000 steps of 20 ms, which
  // is 20 minutes of virtual time. The condition runs once per step, so it may also do work, as
  // the match loop does.
  bool pump(const std::function<bool()>& done, int maxSteps = 60'000) {
    QElapsedTimer wall;
    wall.start();
    for (int step = 0; step < maxSteps && wall.elapsed() < kLanPlayWallMs; ++step) {
      if (done()) return true;
      QApplication::processEvents();
      scheduler.advanceBy(kLanPlayStepMs);
    }
    // The last step may have fulfilled the condition after it was last checked.
    return done();
  }
  static void tap(QWidget* widget) { QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center()); }
  static void pickSavedDeck(LanModeScreen& hub) {
    tap(hub.savedDeckTile());
    // A combo box sends activated for a user's choice and not for an index set in code, so the
    // signal is emitted by hand. Row 0 is the single deck on offer.
    Q_EMIT hub.deckList()->activated(0);
  }

  // Declared before the machines, whose initializers take the world and the discovery port.
  test::NetworkedTestWorld world{scheduler};
  std::uint16_t discoveryPort = lanPlayFreeUdpPort();
  std::unique_ptr<LanPlayMachine> ann =
      std::make_unique<LanPlayMachine>(scheduler, frames, settings, discoveryPort, world, 41);
  std::unique_ptr<LanPlayMachine> bob =
      std::make_unique<LanPlayMachine>(scheduler, frames, settings, discoveryPort, world, 42);
};

TEST_F(LanPlayTest, AGameHostedFromOneHubIsFoundAndJoinedFromAnotherAndPlayedToItsResultOnBoth) {
  log::ScopedCapture logs;
  ASSERT_TRUE(
      pump([&] { return ann->current<LanModeScreen>() != nullptr && bob->current<LanModeScreen>() != nullptr; }));
  LanModeScreen& annHub = *ann->current<LanModeScreen>();
  // The tile is enabled once the deck list has been read, and a tap before that would choose
  // nothing.
  ASSERT_TRUE(pump([&] { return annHub.savedDeckTile()->isTileEnabled(); }));
  annHub.nameField()->clear();
  QTest::keyClicks(annHub.nameField(), "Ann");
  pickSavedDeck(annHub);
  tap(annHub.hostButton());
  ASSERT_TRUE(pump([&] {
    const LanHostScreen* host = ann->current<LanHostScreen>();
    return host != nullptr && host->view() == LanHostScreen::View::waiting;
  }));
  const std::uint16_t port = ann->current<LanHostScreen>()->state().host()->port();

  LanModeScreen& bobHub = *bob->current<LanModeScreen>();
  bobHub.nameField()->setText("Bob");
  tap(bobHub.joinButton());
  ASSERT_TRUE(pump([&] {
    const LanJoinScreen* join = bob->current<LanJoinScreen>();
    return join != nullptr && !join->gameRows().empty();
  })) << "Ann's announcement reaches Bob's list";
  LanJoinScreen& join = *bob->current<LanJoinScreen>();
  ASSERT_EQ(join.gameRows().size(), 1u);
  EXPECT_EQ(join.gameRows()[0]->title(), "Ann's Game");
  EXPECT_EQ(join.gameRows()[0]->subtitle(), "127.0.0.1:" + QString::number(port));
  tap(join.gameRows()[0]);

  // The sockets run on the wall clock while each pump step moves the virtual one on, so a busy
  // machine stretches the virtual time a message takes: the promise is kept on the wall clock.
  QElapsedTimer joinedAt;
  joinedAt.start();
  MultiplayerGameScreen* hostMatch = nullptr;
  MultiplayerGameScreen* clientMatch = nullptr;
  // Both pointers are fetched anew at each step, since the match page replaces the host or join
  // screen at a moment that differs between the machines.
  ASSERT_TRUE(pump([&] {
    hostMatch = ann->current<MultiplayerGameScreen>();
    clientMatch = bob->current<MultiplayerGameScreen>();
    return hostMatch != nullptr && clientMatch != nullptr && hostMatch->view() == MultiplayerGameScreen::View::match &&
           clientMatch->view() == MultiplayerGameScreen::View::match;
  }));
  EXPECT_LT(joinedAt.elapsed(), LanJoinState::kJoinAnswerMs) << "both screens show the match within 5 s";
  EXPECT_EQ(hostMatch->match().effectiveConfig().username, "Ann");
  EXPECT_EQ(hostMatch->match().effectiveConfig().remotePlayerName, "Bob");
  EXPECT_EQ(clientMatch->match().effectiveConfig().remotePlayerName, "Ann");
  EXPECT_NE(hostMatch->match().effectiveConfig().localPlayer, clientMatch->match().effectiveConfig().localPlayer);

  // Needs both the controller's winner and the banner on the screen, so a result that was decided
  // but not shown does not count.
  const auto over = [](const MultiplayerGameScreen& screen) {
    const UnifiedGameController* controller = screen.match().controller();
    return controller != nullptr && controller->winnerName.has_value() && test::resultBannerOf(screen) != nullptr;
  };
  // Each step nudges the local seat of both controllers before looking at the result; a controller
  // may still be null, hence the test inside the loop.
  ASSERT_TRUE(pump([&] {
    for (MultiplayerGameScreen* screen : {hostMatch, clientMatch})
      if (UnifiedGameController* controller = screen->match().controller()) test::startLocalSeat(*controller);
    return over(*hostMatch) && over(*clientMatch);
  })) << "host turn "
      << hostMatch->match().controller()->gameManager->gameState->turnNumber;
  // The host's message comes over a real socket, so it is given time of its own instead of being
  // expected as soon as the banners show.
  EXPECT_TRUE(pump([&] { return logs.contains("[LanClient] Game over: winner="); }));
  EXPECT_EQ(clientMatch->match().controller()->winnerPlayer, hostMatch->match().controller()->winnerPlayer);

  // Ann's result still shows, her host with it; a join that comes now hears that the match is over.
  LanPlayerChoice late;
  late.playerName = "Bob";
  std::vector<NetworkedMatchInputs> lateMatches;
  // Built straight on Bob's sources, with no screen and no begin(): a typed address needs no
  // discovery.
  LanJoinState lateJoin(scheduler, bob->sources, late,
                        [&lateMatches](NetworkedMatchInputs inputs) { lateMatches.push_back(std::move(inputs)); });
  lateJoin.connectManual("127.0.0.1:" + std::to_string(port));
  EXPECT_TRUE(pump([&] { return !lateJoin.isConnecting(); }));
  EXPECT_EQ(lateJoin.errorText(), "The match is over");
  EXPECT_TRUE(lateMatches.empty());
}

}  // namespace
}  // namespace zv
