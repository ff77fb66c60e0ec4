// Two players' ways into an online match against the real account service and game server on
// loopback ports: both find a match, or one hosts a lobby the other joins from the browser; both
// networked match screens start the served match with a computer on each local seat, play it to
// the server's result and then show the rating the match left each player with.
#include <QApplication>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <array>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "audio/sound_manager.h"
#include "config/auto_test_config.h"
#include "core/log/log_capture.h"
#include "game/game_state.h"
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
#include "support/loopback_pump.h"
#include "support/networked_match_support.h"
#include "support/networked_screen_support.h"
#include "support/online_hub_stage.h"
#include "support/online_match_stage.h"
#include "support/starter_decks.h"
#include "support/test_paths.h"
#include "vfx/player_portrait_vfx_controller.h"
#include "vfx/vfx_controller.h"
#include "widgets/dialogs/confirm_dialog.h"
#include "widgets/dialogs/text_prompt_dialog.h"
#include "widgets/host_panel_button.h"

namespace zv {
namespace {

// How long one step of a flow may take on the wall clock.
constexpr std::int64_t kMatchLoopbackWallMs = 30'000;
constexpr std::int64_t kOnlineMatchStepMs = 200;
constexpr std::int64_t kMatchLoopbackTransitionMs = 400;
// The two computers play the match to its result within this, on the wall clock; the screens are
// never shown, so the Qt loop's passes cost little.
constexpr auto kMatchLoopbackResultWall = std::chrono::seconds(90);
constexpr int kMatchLoopbackStepsPerQtPass = 32;
// New accounts stand at 1000; one match between two of them moves each by half the K of 32.
constexpr int kMatchLoopbackRatingStep = 16;
constexpr std::size_t kMatchLoopbackDecks = 2;

// Every served match of these journeys starts from this seed, so it runs the same way each time:
// the two starter decks' computers decide it in 12 turns (other seeds take up to three times as
// long).
constexpr std::uint64_t kMatchLoopbackSeed = 6;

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
    config.gameSeeds = [] { return kMatchLoopbackSeed; };
    config.assetRoot = zv::test::buildRoot();
    accountServer = std::make_unique<server::AccountServer>(config, nullptr, server::PasswordHashCost::minimal());
    accountServer->start();
    // The first two starter decks, one for each player: two computers on one deck and one map
    // circle each other for hundreds of turns, two plans meet in some dozens.
    std::vector<Json> names;
    for (std::size_t index = 0; index < kMatchLoopbackDecks; ++index) {
      const test::StarterDeck& starter = test::starterDecks()[index];
      names.push_back(test::deckPanelCard(starter.champion, "Starter Champion", "unit"));
      names.push_back(test::deckPanelCard(starter.castle, "Starter Castle", "unit"));
      names.push_back(test::deckPanelCard(starter.relic, "Starter Relic", "relic"));
    }
    catalogue(std::move(names));
    for (std::size_t index = 0; index < kMatchLoopbackDecks; ++index)
      sandbox.run(door().saveDeck(test::deckSaveRequest(test::starterDecks()[index])));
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
          UnifiedGameControllerOptions{
              .gameManager = GameManagerOptions{.logSink = log::nullSink(), .sound = makeSilentVfxSound()},
              .personalities = shipped->personalities.get(),
              .audio = std::make_shared<test::SilentMatchAudio>()});
      built.push_back(controller);
      return controller;
    };
    sources.localAvatar = []() -> std::optional<Json> { return std::nullopt; };
    return sources;
  }

  // Runs the Qt loop, once in `stepsPerQtPass` steps, the sockets and virtual time together
  // until `done` holds.
  bool pump(const std::function<bool()>& done,
            std::chrono::milliseconds wall = std::chrono::milliseconds(kMatchLoopbackWallMs), int stepsPerQtPass = 1) {
    return test::pumpLoopback(scheduler, sockets, done,
                              {.stepMs = kOnlineMatchStepMs, .stepsPerQtPass = stepsPerQtPass, .wall = wall});
  }
  void tapButton(QWidget* button) {
    QTest::mouseClick(button, Qt::LeftButton, Qt::NoModifier, button->rect().center());
    scheduler.runMicrotasks();
  }
  // Registers `name` and opens the hub with the saved deck of that place in its list chosen.
  OnlineModeScreen& signedInHub(test::OnlineMatchStage& stage, const std::string& name, std::size_t deck) {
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
      return hub != nullptr && !hub->isLoading() && hub->decks().size() == kMatchLoopbackDecks;
    }));
    hub->selectDeck(deck);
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
  // The computers play both matches to the server's result: the two banners name one winner and
  // one reason. 2 s after its game over, on the match's clock, each banner shows the rating the
  // service now holds for its player and the change, the two changes opposite.
  void bothPlayToTheResultAndSeeTheirRatings() {
    const std::array<MultiplayerGameScreen*, 2> screens{ann->current<MultiplayerGameScreen>(),
                                                        bob->current<MultiplayerGameScreen>()};
    ASSERT_TRUE(screens[0] != nullptr && screens[1] != nullptr);
    std::array<std::optional<std::int64_t>, 2> overAt;
    std::array<std::optional<std::int64_t>, 2> ratedAt;
    // Each step: the seat's set-up the computer leaves to the person, and when the result and the
    // rating first stand.
    const auto watch = [&] {
      for (std::size_t side = 0; side < screens.size(); ++side) {
        NetworkedMatch& match = screens[side]->match();
        if (match.isLoading() || match.controller() == nullptr) continue;
        test::startLocalSeat(*match.controller());
        if (!overAt[side] && match.controller()->winnerName) overAt[side] = scheduler.now();
        const GameResultBanner* banner = test::resultBannerOf(*screens[side]);
        if (!ratedAt[side] && banner != nullptr && banner->config().eloChangeInfo) ratedAt[side] = scheduler.now();
      }
    };
    const auto describe = [&](std::size_t side) {
      const GameState* state =
          screens[side]->match().controller() ? screens[side]->match().controller()->gameState() : nullptr;
      return state == nullptr ? std::string("no match")
                              : fmt::format("turn {} {} p{}", state->turnNumber, kGamePhaseTable.name(state->phase),
                                            playerNumber(state->currentPlayer));
    };
    ASSERT_TRUE(pump(
        [&] {
          watch();
          return overAt[0] && overAt[1] && test::resultBannerOf(*screens[0]) && test::resultBannerOf(*screens[1]);
        },
        kMatchLoopbackResultWall, kMatchLoopbackStepsPerQtPass))
        << describe(0) << " / " << describe(1);
    const std::array<const GameResultBanner*, 2> banners{test::resultBannerOf(*screens[0]),
                                                         test::resultBannerOf(*screens[1])};
    ASSERT_TRUE(banners[0] != nullptr && banners[1] != nullptr) << "both matches show their result";
    EXPECT_EQ(banners[0]->config().winnerName, banners[1]->config().winnerName);
    EXPECT_EQ(banners[0]->config().reason, banners[1]->config().reason);
    EXPECT_EQ(screens[0]->match().controller()->winnerPlayer, screens[1]->match().controller()->winnerPlayer);
    EXPECT_FALSE(logs.contains("result=invalid")) << "the server refused no action of either side";
    EXPECT_FALSE(logs.contains("Not your turn"));

    ASSERT_TRUE(pump([&] {
      watch();
      return ratedAt[0] && ratedAt[1];
    })) << "both banners show the new rating";
    std::array<int, 2> changes{};
    // The banner is built anew on each change: it is looked up again.
    for (std::size_t side = 0; side < screens.size(); ++side) {
      SCOPED_TRACE(side == 0 ? "ann" : "bob");
      const GameResultBanner* banner = test::resultBannerOf(*screens[side]);
      ASSERT_NE(banner, nullptr);
      EXPECT_GE(*ratedAt[side] - *overAt[side], NetworkedMatch::kEloFetchDelayMs) << "the rating is asked 2 s later";
      const EloChangeInfo rating = *banner->config().eloChangeInfo;
      changes[side] = rating.change;
      const bool won = banner->config().resultType == GameResultType::victory;
      EXPECT_EQ(rating.change, won ? kMatchLoopbackRatingStep : -kMatchLoopbackRatingStep);
      EXPECT_EQ(banner->eloText(), QStringLiteral("ELO: %1").arg(1000 + rating.change));
      EXPECT_EQ(banner->eloChangeText(),
                won ? QStringLiteral("(+%1)").arg(rating.change) : QStringLiteral("(%1)").arg(rating.change));
    }
    EXPECT_EQ(changes[0], -changes[1]) << "what one won the other lost";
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
  OnlineModeScreen& annHub = signedInHub(*ann, "ann", 0);
  OnlineModeScreen& bobHub = signedInHub(*bob, "bob", 1);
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
  bothPlayToTheResultAndSeeTheirRatings();
}

// Ann's copy of the served match alone loses a point of her champion's health once the turns begin:
// the first of her actions that carries her fingerprint shows the server another match than its
// own, the server ends the match without a result and tells both players, and both screens stop
// behind "Match Stopped" with only the way out.
TEST_F(OnlineMatchLoopback, AClientWhoseCopyPartsFromTheServersStopsBothPlayersBehindMatchStopped) {
  OnlineModeScreen& annHub = signedInHub(*ann, "ann", 0);
  OnlineModeScreen& bobHub = signedInHub(*bob, "bob", 1);
  tapButton(annHub.findMatchButton());
  ASSERT_TRUE(pump([&] {
    const MatchmakingScreen* queue = ann->current<MatchmakingScreen>();
    return queue != nullptr && queue->statusText() == "Searching for opponent...";
  }));
  tapButton(bobHub.findMatchButton());
  bothEnterTheMatch("ann", "bob");
  const std::array<MultiplayerGameScreen*, 2> screens{ann->current<MultiplayerGameScreen>(),
                                                      bob->current<MultiplayerGameScreen>()};
  ASSERT_TRUE(screens[0] != nullptr && screens[1] != nullptr);
  bool planted = false;
  const bool stopped = pump(
      [&] {
        for (MultiplayerGameScreen* screen : screens)
          if (!screen->match().isLoading() && screen->match().controller() != nullptr)
            test::startLocalSeat(*screen->match().controller());
        UnifiedGameController* annSide = screens[0]->match().controller();
        GameState* copy = annSide != nullptr ? annSide->gameManager->gameState.get() : nullptr;
        if (!planted && copy != nullptr && copy->phase == GamePhase::mainPhase) {
          PlayerState& side = copy->getPlayerState(screens[0]->match().effectiveConfig().localPlayer);
          if (side.championUnit) {
            side.championUnit->hp -= 1;
            planted = true;
          }
        }
        return screens[0]->match().isSplit() && screens[1]->match().isSplit() && screens[0]->dialog() != nullptr &&
               screens[1]->dialog() != nullptr;
      },
      kMatchLoopbackResultWall, kMatchLoopbackStepsPerQtPass);
  ASSERT_TRUE(stopped) << "planted " << planted;
  EXPECT_TRUE(logs.contains("[Multiplayer] The peer found the two games disagree after this side's "));
  for (MultiplayerGameScreen* screen : screens) {
    ConfirmDialog& dialog = *screen->dialog();
    EXPECT_EQ(dialog.title(), "Match Stopped");
    EXPECT_EQ(dialog.message(), "The two games disagree — this match cannot go on");
    EXPECT_EQ(dialog.buttons().size(), 1u);
    EXPECT_EQ(screen->match().controller()->winnerName, std::nullopt) << "no result";
    EXPECT_EQ(test::resultBannerOf(*screen), nullptr);
  }
}

TEST_F(OnlineMatchLoopback, AHostedLobbyIsListedInTheBrowserAndJoinedIntoTheServedMatch) {
  OnlineModeScreen& annHub = signedInHub(*ann, "Ann", 0);
  OnlineModeScreen& bobHub = signedInHub(*bob, "bob", 1);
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
  bothPlayToTheResultAndSeeTheirRatings();
}

}  // namespace
}  // namespace zv
