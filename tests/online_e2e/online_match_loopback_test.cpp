// Two players' ways into an online match against the real account service and game server on
// loopback ports: both find a match, or one hosts a lobby the other joins from the browser, and
// both networked match screens start the served match with a computer on each local seat.
#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "audio/sound_manager.h"
#include "config/auto_test_config.h"
#include "core/log/log_capture.h"
#include "game/unified/unified_game_controller.h"
#include "screens/online/lobby_browser_screen.h"
#include "screens/online/lobby_host_screen.h"
#include "screens/online/matchmaking_screen.h"
#include "screens/online/multiplayer_game_screen.h"
#include "screens/online/online_mode_screen.h"
#include "server/account_server.h"
#include "server/support/beast_http_client.h"
#include "server/support/beast_web_socket_client.h"
#include "server/support/test_database.h"
#include "support/deck_panel_fixture.h"
#include "support/fake_audio_engine.h"
#include "support/headless_match.h"
#include "support/networked_match_support.h"
#include "support/online_hub_stage.h"
#include "support/online_match_stage.h"
#include "support/starter_decks.h"
#include "support/test_paths.h"
#include "vfx/player_portrait_vfx_controller.h"
#include "widgets/dialogs/text_prompt_dialog.h"
#include "widgets/host_panel_button.h"

namespace zv {
namespace {

// How long one step of a flow may take on the wall clock.
constexpr std::int64_t kMatchLoopbackWallMs = 30'000;
constexpr std::int64_t kOnlineMatchStepMs = 200;
constexpr std::int64_t kMatchLoopbackTransitionMs = 400;

class OnlineMatchLoopback : public test::DeckPanelFixture {
 protected:
  void SetUp() override {
    ZV_REQUIRE_BACKEND(database);
    AutoTestConfig::reset();
    SoundManager::resetInstance();
    SoundManager::configure(std::make_shared<test::FakeAudioEngine>(), scheduler);
    PlayerPortraitVfxController::configureInstance(scheduler);
    shipped = test::HeadlessCatalogue::load();
    server::ServerConfig config;
    config.port = 0;
    config.database = database.setting();
    config.gamePort = 0;
    config.gameServerUrl.clear();
    config.serverApiKey = "match-loopback-key";
    config.assetRoot = zv::test::buildRoot();
    accountServer = std::make_unique<server::AccountServer>(config, nullptr, server::PasswordHashCost::minimal());
    accountServer->start();
    const test::StarterDeck& starter = test::starterDecks().front();
    catalogue({test::deckPanelCard(starter.champion, "Starter Champion", "unit"),
               test::deckPanelCard(starter.castle, "Starter Castle", "unit"),
               test::deckPanelCard(starter.relic, "Starter Relic", "relic")});
    DeckSaveRequest request;
    request.deckName = starter.name;
    request.kingCardId = starter.champion;
    request.castleCardId = starter.castle;
    request.relicCardIds = starter.relic;
    for (const auto& [id, count] : starter.cards) request.cardCounts[id] = count;
    sandbox.run(door().saveDeck(std::move(request)));
    ann = player(41);
    bob = player(42);
  }
  void TearDown() override {
    bob.reset();
    ann.reset();
    for (const auto& controller : built) controller->dispose();
    test::settleHubEvents();
    scheduler.advanceBy(100);
    QApplication::processEvents();
    if (accountServer) accountServer->stop();
    SoundManager::resetInstance();
    PlayerPortraitVfxController::resetInstance();
  }

  // One player's app: the game's hub, the three screens and the match screen, in which the computer
  // plays this side over the shipped cards.
  std::unique_ptr<test::OnlineMatchStage> player(std::uint64_t seed) {
    auto made = std::make_unique<test::OnlineMatchStage>(scheduler, frames, settings, http, sockets,
                                                         accountServer->baseUrl(), seed);
    made->realHub();
    test::OnlineMatchStage& stage = *made;
    made->routes.addWithArgument<std::shared_ptr<NetworkedMatchInputs>>(
        std::string(MultiplayerGameScreen::kRoute),
        [this, &stage](std::optional<std::shared_ptr<NetworkedMatchInputs>> given) {
          NetworkedMatchInputs inputs = std::move(**given);
          inputs.config.player1IsHuman = false;
          inputs.config.player2IsHuman = false;
          return std::make_unique<MultiplayerGameScreen>(stage.context, stage.accounts, std::move(inputs),
                                                         matchSources());
        });
    return made;
  }
  NetworkedMatchSources matchSources() {
    NetworkedMatchSources sources;
    sources.cardPool = [this]() -> Task<std::vector<CardRef>> { co_return shipped->cards; };
    sources.loadPersonalities = []() -> Task<void> { co_return; };
    sources.makeController = [this](GameModeConfig config) {
      auto controller = std::make_shared<UnifiedGameController>(
          std::move(config), scheduler,
          UnifiedGameControllerOptions{.personalities = shipped->personalities.get(),
                                       .audio = std::make_shared<test::SilentMatchAudio>()});
      built.push_back(controller);
      return controller;
    };
    sources.localAvatar = []() -> std::optional<Json> { return std::nullopt; };
    return sources;
  }

  // Runs the Qt loop, the sockets and virtual time together until `done` holds.
  bool pump(const std::function<bool()>& done) {
    QElapsedTimer wall;
    wall.start();
    while (!done() && wall.elapsed() < kMatchLoopbackWallMs) {
      QApplication::processEvents();
      test::settleHubEvents();
      sockets.deliver();
      scheduler.runMicrotasks();
      if (done()) break;
      sockets.waitForEvents(std::chrono::milliseconds(1));
      scheduler.advanceBy(kOnlineMatchStepMs);
    }
    return done();
  }
  void tapButton(QWidget* button) {
    QTest::mouseClick(button, Qt::LeftButton, Qt::NoModifier, button->rect().center());
    scheduler.runMicrotasks();
  }
  // Registers `name` and opens the hub with the saved deck chosen.
  OnlineModeScreen& signedInHub(test::OnlineMatchStage& stage, const std::string& name) {
    bool registered = false;
    steps.spawn([](AuthService& accounts, std::string username, bool& done) -> Task<void> {
      const AuthResult result = co_await accounts.registerUser(username, username + "@example.org", "a password");
      done = result.success;
    }(stage.accounts, name, registered));
    EXPECT_TRUE(pump([&] { return registered; })) << name;
    stage.openHub({1280, 800}, false);
    auto* hub = stage.current<OnlineModeScreen>();
    EXPECT_TRUE(pump([&] {
      hub = stage.current<OnlineModeScreen>();
      return hub != nullptr && !hub->isLoading() && hub->decks().size() == 1;
    }));
    hub->selectDeck(0);
    return *hub;
  }
  // Both players' networked match screens show the match, on opposite seats, each naming the other.
  void bothEnterTheMatch(const std::string& annName, const std::string& bobName) {
    MultiplayerGameScreen* annMatch = nullptr;
    MultiplayerGameScreen* bobMatch = nullptr;
    ASSERT_TRUE(pump([&] {
      annMatch = ann->current<MultiplayerGameScreen>();
      bobMatch = bob->current<MultiplayerGameScreen>();
      return annMatch != nullptr && bobMatch != nullptr && annMatch->view() == MultiplayerGameScreen::View::match &&
             bobMatch->view() == MultiplayerGameScreen::View::match;
    })) << "both players enter the match";
    EXPECT_NE(annMatch->match().effectiveConfig().localPlayer, bobMatch->match().effectiveConfig().localPlayer);
    EXPECT_EQ(annMatch->match().effectiveConfig().remotePlayerName, bobName);
    EXPECT_EQ(bobMatch->match().effectiveConfig().remotePlayerName, annName);
    EXPECT_EQ(ann->navigator->routeNames().back(), "/multiplayer-game");
    EXPECT_EQ(bob->navigator->routeNames().back(), "/multiplayer-game");
  }

  server::test::TestDatabase database{server::test::Backend::sqlite};
  log::ScopedCapture logs;
  std::shared_ptr<const test::HeadlessCatalogue> shipped;
  std::unique_ptr<server::AccountServer> accountServer;
  server::test::BeastHttpClient http{&scheduler};
  server::test::BeastWebSocketClient sockets{scheduler};
  std::vector<std::shared_ptr<UnifiedGameController>> built;
  TaskScope steps;
  std::unique_ptr<test::OnlineMatchStage> ann;
  std::unique_ptr<test::OnlineMatchStage> bob;
};

TEST_F(OnlineMatchLoopback, TwoPlayersFindAMatchThroughTheQueueAndBothEnterTheServedMatch) {
  OnlineModeScreen& annHub = signedInHub(*ann, "ann");
  OnlineModeScreen& bobHub = signedInHub(*bob, "bob");
  std::vector<std::string> annTrail;
  std::vector<std::string> bobTrail;
  // Keeps every status text a player's matchmaking screen sets, each once in a row.
  const auto follow = [](test::OnlineMatchStage& stage, std::vector<std::string>& trail) {
    stage.matchmakingOpened = [&trail](MatchmakingScreen& screen) {
      auto shown = screen.service().onStatusChanged;
      MatchmakingScreen* at = &screen;
      screen.service().onStatusChanged = [shown, at, &trail](MatchmakingStatus status) {
        shown(status);
        if (trail.empty() || trail.back() != at->statusText()) trail.push_back(at->statusText());
      };
    };
  };
  follow(*ann, annTrail);
  follow(*bob, bobTrail);
  tapButton(annHub.findMatchButton());
  ASSERT_TRUE(pump([&] { return !annTrail.empty() && annTrail.back() == "Searching for opponent..."; }));
  tapButton(bobHub.findMatchButton());
  ASSERT_TRUE(pump([&] {
    return ann->current<MultiplayerGameScreen>() != nullptr && bob->current<MultiplayerGameScreen>() != nullptr;
  }));
  const std::vector<std::string> wanted{"Not in queue", "Joining queue...", "Searching for opponent...",
                                        "Opponent found!"};
  EXPECT_EQ(annTrail, wanted);
  EXPECT_EQ(bobTrail, wanted);
  EXPECT_EQ(ann->navigator->routeNames(), (std::vector<std::string>{"/main-menu", "/online-mode", "/multiplayer-game"}))
      << "the match screen replaced the matchmaking screen";
  bothEnterTheMatch("ann", "bob");
}

TEST_F(OnlineMatchLoopback, AHostedLobbyIsListedInTheBrowserAndJoinedIntoTheServedMatch) {
  OnlineModeScreen& annHub = signedInHub(*ann, "Ann");
  OnlineModeScreen& bobHub = signedInHub(*bob, "bob");
  // Host Game asks for the lobby's name, offering "<user name>'s Game".
  tapButton(annHub.hostGameButton());
  TextPromptDialog* dialog = nullptr;
  for (TextPromptDialog* shown : ann->navigator->window()->findChildren<TextPromptDialog*>())
    if (!shown->isAnswered()) dialog = shown;
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(dialog->field()->text(), "Ann's Game");
  tapButton(dialog->confirmButton());
  LobbyHostScreen* host = nullptr;
  ASSERT_TRUE(pump([&] {
    host = ann->current<LobbyHostScreen>();
    return host != nullptr && host->isConnected();
  })) << (host ? host->statusText() : "");
  EXPECT_TRUE(host->visibleTexts().contains("Waiting for opponent..."));
  EXPECT_TRUE(host->visibleTexts().contains("Connected to server"));

  tapButton(bobHub.browseLobbiesButton());
  LobbyBrowserScreen* browser = nullptr;
  ASSERT_TRUE(pump([&] {
    browser = bob->current<LobbyBrowserScreen>();
    return browser != nullptr && browser->cardCount() > 0;
  }));
  const QStringList listed = browser->visibleTexts();
  ASSERT_EQ(listed.size(), 3) << listed.join('|').toStdString();
  EXPECT_EQ(listed[0], "Ann's Game");
  EXPECT_TRUE(listed[1].startsWith("Ann • ELO 1000 • ")) << listed[1].toStdString();
  EXPECT_TRUE(listed[1].endsWith("s ago")) << listed[1].toStdString();
  tapButton(browser->joinButton(0));
  bothEnterTheMatch("Ann", "bob");
}

}  // namespace
}  // namespace zv
