#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "audio/sound_manager.h"
#include "config/animation_config.h"
#include "core/log/log.h"
#include "core/log/log_capture.h"
#include "core/platform/environment.h"
#include "core/platform/web_socket.h"
#include "data/database_helper.h"
#include "game/game_state.h"
#include "game/network/game_action_message.h"
#include "game/unified/unified_game_controller.h"
#include "online/online_hub_rules.h"
#include "real_window/peer_link.h"
#include "real_window/real_pointer.h"
#include "real_window/two_game_journey.h"
#include "screens/match/widgets/game_result_banner.h"
#include "screens/online/login_screen.h"
#include "screens/online/matchmaking_screen.h"
#include "screens/online/multiplayer_game_screen.h"
#include "screens/online/networked_side_panel.h"
#include "screens/online/online_mode_screen.h"
#include "services/account_service_address.h"
#include "services/card_loader_service.h"
#include "services/qt/qt_http_client.h"
#include "services/qt/qt_web_socket.h"
#include "support/database_sandbox.h"
#include "support/deck_panel_fixture.h"
#include "support/fake_audio_engine.h"
#include "support/headless_match.h"
#include "support/networked_match_support.h"
#include "support/online_match_stage.h"
#include "support/starter_decks.h"
#include "support/test_paths.h"
#include "vfx/player_portrait_vfx_controller.h"
#include "vfx/vfx_controller.h"
#include "widgets/dialogs/confirm_dialog.h"
#include "widgets/dialogs/modal_dialog.h"
#include "widgets/host_panel_button.h"

// An online match between two games on one X display against the real account service and game
// server, started from the built program on loopback ports with a database in a folder of its own.
// Each game is a process of this suite with a window of its own and the `--account-service` flag
// pointing at the service: each player registers through the login form by pointer and keys,
// picks a deck and finds a match through the queue, and a computer plays each seat. Both windows
// name the opponent. Once a battle phase has been played, the second game's link to the game
// server (through a loopback relay the test cuts and restores) drops for 20 s: the first game tells
// its player the opponent is away, and the second one, its reconnects spent, offers Rejoin once the
// link is back. Rejoin restores its match from the server's results, and both games play on in step
// to the match's end: both show the result over the board, one the victory and the other the
// defeat (or both a draw), with the rating the account service gives each after the server
// recorded the room's result. Each game and the server log their match's fingerprint after every
// action; the three logs agree action by action, to the last.
namespace zv {
// Named apart: the suite's files build together in one batch.
namespace online_journey {
namespace {

constexpr const char* kRoleVariable = "ZV_ONLINE_JOURNEY_ROLE";
constexpr const char* kLinkPortVariable = "ZV_ONLINE_JOURNEY_LINK";
constexpr const char* kAccountsVariable = "ZV_ONLINE_JOURNEY_ACCOUNTS";
constexpr const char* kGamePortVariable = "ZV_ONLINE_JOURNEY_GAME_PORT";

// Real time the match up to the drop may take, and the drop.
constexpr int kMatchWallMs = 60'000;
constexpr int kDropMs = 20'000;
// How long the second game's end may take after it played on.
constexpr int kEndWallMs = 30'000;
// Real time the match may take from the rejoin to its result, the rating fetched.
constexpr int kToTheEndWallMs = 150'000;
// The battle phases played before the drop, and again after the rejoin.
constexpr int kBattlePhasesPlayed = 1;

// The starter decks the two players bring: two computers end a match between these two within a
// few cycles whatever seed the server draws (by the fourth in every one of a few hundred headless
// matches), where a pair with the first starter deck often takes tens of them.
constexpr std::size_t kFirstDeck = 1;
constexpr std::size_t kSecondDeck = 3;

// The computer seats' speed stop.
constexpr const char* kComputerSeatSpeed = "4.0";

const QRect kFirstWindow(0, 0, 960, 720);
const QRect kSecondWindow(960, 0, 960, 720);

// The link's lines besides the pointer's: the second game cut its link, saw its result ("result
// <victory|defeat|draw> <rating change>"), and is done.
constexpr std::string_view kCutLine = "cut";
constexpr std::string_view kResultLine = "result";
constexpr std::string_view kDoneLine = "done";

// A result banner's outcome as the link carries it.
std::string_view resultWord(GameResultType type) {
  switch (type) {
    case GameResultType::victory:
      return "victory";
    case GameResultType::defeat:
      return "defeat";
    case GameResultType::draw:
      break;
  }
  return "draw";
}

// Which way a result moves a new player's rating: a victory up, a defeat down, a draw between two
// equal ratings not at all.
int ratingDirection(std::string_view outcome) {
  if (outcome == "victory") return 1;
  if (outcome == "defeat") return -1;
  return 0;
}

// What one game showed at the match's end.
struct ShownResult {
  std::string outcome;
  int ratingChange = 0;
};

// The lines that begin a rejoined match's own part of a game's log, and end its restore.
constexpr std::string_view kRejoinedLine = "[Online] Rejoined a running match";
constexpr std::string_view kRestoredLine = "[Online] Match restored at turn";

// One "<tag> fingerprint after <action>: <n>" line of a log.
struct FingerprintLine {
  std::string action;
  std::uint64_t fingerprint = 0;
  bool operator==(const FingerprintLine&) const = default;
};

// The lines of the tag in a log, in order, of the actions that carry their sender's fingerprint:
// those are compared at one point on every machine; an action without one is covered by the next
// that has one.
std::vector<FingerprintLine> stampedFingerprints(const std::string& text, std::string_view tag) {
  const std::regex pattern("\\[" + std::string(tag) + "\\] fingerprint after ([a-z_]+): ([0-9]+)");
  std::vector<FingerprintLine> out;
  for (std::sregex_iterator at(text.begin(), text.end(), pattern), end; at != end; ++at) {
    const std::string action = (*at)[1].str();
    if (actionCarriesFingerprint(action)) out.push_back(FingerprintLine{action, std::stoull((*at)[2].str())});
  }
  return out;
}

// A game's fingerprints agree with the server's: the same value at each action both logged, the
// game's first line standing at the server's action `from`, the game having logged at least
// `atLeast` of them.
::testing::AssertionResult agreesWithTheServer(const std::vector<FingerprintLine>& server,
                                               const std::vector<FingerprintLine>& game, std::size_t atLeast,
                                               std::size_t from = 0) {
  for (std::size_t at = from; at < server.size() && at - from < game.size(); ++at)
    if (server[at] != game[at - from])
      return ::testing::AssertionFailure()
             << "at action " << at << " of " << server.size() << " the server logged " << server[at].action << " "
             << server[at].fingerprint << ", the game " << game[at - from].action << " " << game[at - from].fingerprint;
  if (game.size() < atLeast)
    return ::testing::AssertionFailure() << "the game logged " << game.size() << " actions, not " << atLeast
                                         << " of the server's " << server.size();
  return ::testing::AssertionSuccess();
}

// A loopback TCP relay to the game server's port, which the test cuts (every link through it
// closed, new ones refused) and restores.
class CuttableRelay final {
 public:
  explicit CuttableRelay(std::uint16_t target) : _target(target) {
    _server.listen(QHostAddress::LocalHost, 0);
    QObject::connect(&_server, &QTcpServer::newConnection, [this] { _accept(); });
  }
  CuttableRelay(const CuttableRelay&) = delete;  // the sockets' handlers point at it
  CuttableRelay& operator=(const CuttableRelay&) = delete;

  std::uint16_t port() const { return _server.serverPort(); }
  void cut() {
    _cut = true;
    for (const QPointer<QTcpSocket>& socket : _sockets)
      if (socket) socket->abort();
    _sockets.clear();
  }
  void restore() { _cut = false; }

 private:
  void _accept() {
    while (QTcpSocket* incoming = _server.nextPendingConnection()) {
      if (_cut) {
        incoming->abort();
        incoming->deleteLater();
        continue;
      }
      auto* outgoing = new QTcpSocket(incoming);
      QObject::connect(incoming, &QTcpSocket::readyRead, outgoing,
                       [incoming, outgoing] { outgoing->write(incoming->readAll()); });
      QObject::connect(outgoing, &QTcpSocket::readyRead, incoming,
                       [incoming, outgoing] { incoming->write(outgoing->readAll()); });
      // Either end gone closes the other.
      QObject::connect(incoming, &QTcpSocket::disconnected, outgoing, [incoming, outgoing] {
        outgoing->disconnectFromHost();
        incoming->deleteLater();
      });
      QObject::connect(outgoing, &QTcpSocket::disconnected, incoming, [incoming] { incoming->disconnectFromHost(); });
      outgoing->connectToHost(QHostAddress::LocalHost, _target);
      _sockets.emplace_back(incoming);
      _sockets.emplace_back(outgoing);
    }
  }

  std::uint16_t _target;
  QTcpServer _server;
  std::vector<QPointer<QTcpSocket>> _sockets;
  bool _cut = false;
};

// The game's WebSocket client with every link to the game server's port sent through the relay.
class RelayedWebSockets final : public WebSocketClient {
 public:
  RelayedWebSockets(WebSocketClient& inner, std::uint16_t gamePort, std::uint16_t relayPort)
      : _inner(inner), _from(fmt::format("127.0.0.1:{}", gamePort)), _to(fmt::format("127.0.0.1:{}", relayPort)) {}
  Future<std::shared_ptr<WebSocket>> connect(const std::string& url, std::size_t maxMessageBytes) override {
    std::string routed = url;
    if (const std::size_t at = routed.find(_from); at != std::string::npos) routed.replace(at, _from.size(), _to);
    return _inner.connect(routed, maxMessageBytes);
  }

 private:
  WebSocketClient& _inner;
  std::string _from;
  std::string _to;
};

// One game of the journey: the app's online screens over real HTTP and WebSockets on 127.0.0.1,
// the shipped cards, the journey's two starter decks saved in a database of its own, a computer on
// the match's local seat, and virtual time that the frames move on.
class OnlineInARealWindow : public test::TwoGameJourney {
 protected:
  OnlineInARealWindow() {
    SoundManager::resetInstance();
    SoundManager::configure(std::make_shared<test::FakeAudioEngine>(), scheduler);
    PlayerPortraitVfxController::configureInstance(scheduler);
    // The announcements at their quickest, as the real-window match plays them, and each seat's
    // computer at the spectator's fastest stop (the second game inherits the variable).
    AnimationConfig::instance().setSpeedMultiplier(0.0625);
    qputenv(kComputerSeatSpeedVariable.data(), kComputerSeatSpeed);
    shipped = test::HeadlessCatalogue::load();
    // The decks' champions, castles and relics as the hub names them, and the journey's two decks.
    tsl::ordered_map<std::string, std::string> cards;
    for (const std::size_t index : {kFirstDeck, kSecondDeck}) {
      const test::StarterDeck& starter = test::starterDecks()[index];
      for (const auto& [id, type] :
           {std::pair{starter.champion, "unit"}, std::pair{starter.castle, "unit"}, std::pair{starter.relic, "relic"}})
        cards[id] = test::deckPanelCard(id, id, type).dump();
    }
    sandbox.run(CardLoaderService(DatabaseHelper::instance()).loadCardsFromJsonStrings(std::move(cards)));
    for (const std::size_t index : {kFirstDeck, kSecondDeck})
      sandbox.run(DatabaseHelper::instance().saveDeck(test::deckSaveRequest(test::starterDecks()[index])));
  }
  ~OnlineInARealWindow() override {
    stage.reset();
    for (const auto& controller : built) controller->dispose();
    scheduler.advanceBy(100);
    QApplication::processEvents();
    SoundManager::resetInstance();
    PlayerPortraitVfxController::resetInstance();
    AnimationConfig::instance().setSpeedMultiplier(1.0);
    qunsetenv(kComputerSeatSpeedVariable.data());
  }

  // --- The link ------------------------------------------------------------------------------

  void onLinkLine(const std::string& line) override {
    if (line == kCutLine) peerCut = true;
    if (line == kDoneLine) peerDone = true;
    if (line.starts_with(kResultLine)) {
      std::istringstream words(line.substr(kResultLine.size()));
      ShownResult shown;
      words >> shown.outcome >> shown.ratingChange;
      peerResult = shown;
    }
  }

  // --- The screens ---------------------------------------------------------------------------

  // The hub in a window at `geometry`, its account service the one the `--account-service` flag
  // names, as start-up reads it.
  void open(QRect geometry, const std::string& accountService, WebSocketClient& sockets) {
    const AccountServiceChoice choice = AccountServiceAddress::resolve(
        {.commandLine = AccountServiceAddress::commandLineValue(
             {"zephyn_vantor", std::string(AccountServiceAddress::kFlag), accountService}),
         .buildDefault = "http://127.0.0.1:5000"});
    ASSERT_EQ(choice.source, AccountServiceSource::commandLine);
    ASSERT_EQ(choice.address, accountService);
    stage = std::make_unique<test::OnlineMatchStage>(scheduler, frames, settings, http, sockets, choice.address);
    stage->realHub();
    test::OnlineMatchStage& made = *stage;
    stage->routes.addWithArgument<std::shared_ptr<NetworkedMatchInputs>>(
        std::string(MultiplayerGameScreen::kRoute),
        [this, &made](std::optional<std::shared_ptr<NetworkedMatchInputs>> given) {
          NetworkedMatchInputs inputs = std::move(**given);
          inputs.config.player1IsHuman = false;
          inputs.config.player2IsHuman = false;
          auto screen =
              std::make_unique<MultiplayerGameScreen>(made.context, made.accounts, std::move(inputs), matchSources());
          screen->offerRejoin(made.network.webSockets);
          return screen;
        });
    stage->openHub(geometry.size(), false);
    ASSERT_TRUE(showWindow(*stage->navigator, geometry));
  }
  NetworkedMatchSources matchSources() {
    NetworkedMatchSources sources;
    sources.cardPool = [this]() -> Task<std::vector<CardRef>> { co_return shipped->cards; };
    sources.loadPersonalities = []() -> Task<void> { co_return; };
    sources.makeController = [this](GameModeConfig config) {
      AnimationSpeed speed = computerSeatSpeed(config, Environment::instance());
      auto controller = std::make_shared<UnifiedGameController>(
          std::move(config), scheduler,
          UnifiedGameControllerOptions{.gameManager = GameManagerOptions{.logSink = log::nullSink(),
                                                                         .sound = makeSilentVfxSound(),
                                                                         .animationSpeed = std::move(speed)},
                                       .personalities = shipped->personalities.get(),
                                       .audio = std::make_shared<test::SilentMatchAudio>()});
      built.push_back(controller);
      return controller;
    };
    sources.localAvatar = []() -> std::optional<Json> { return std::nullopt; };
    return sources;
  }
  template <typename Screen>
  Screen* current() const {
    return stage ? stage->current<Screen>() : nullptr;
  }
  ::testing::AssertionResult typeInto(QLineEdit* field, const QString& text) {
    return TwoGameJourney::typeInto(*stage->navigator, field, text);
  }
  void savePicture(const std::string& name) { TwoGameJourney::savePicture(*stage->navigator, name); }

  // From the hub's login button through the registration form, by pointer and keys, back to the
  // signed-in hub; then the starter deck of that place chosen and the queue joined.
  void registerAndQueue(const QString& name, std::size_t starter) {
    OnlineModeScreen* hub = nullptr;
    ASSERT_TRUE(stepUntil([&] {
      hub = current<OnlineModeScreen>();
      return hub != nullptr && !hub->isLoading() && hub->loginButton() != nullptr && hub->loginButton()->isVisible();
    })) << "the hub offers no login";
    ASSERT_TRUE(clickOn(hub->loginButton()));
    LoginScreen* login = nullptr;
    ASSERT_TRUE(stepUntil([&] { return (login = current<LoginScreen>()) != nullptr; }));
    advance(600);
    ASSERT_TRUE(clickOn(login->switchButton()));
    ASSERT_TRUE(stepUntil([&] { return login->isRegisterMode() && login->isConfirmShown(); }));
    ASSERT_TRUE(typeInto(login->usernameField(), name));
    ASSERT_TRUE(typeInto(login->emailField(), name + QStringLiteral("@example.org")));
    ASSERT_TRUE(typeInto(login->passwordField(), QStringLiteral("a long password")));
    ASSERT_TRUE(typeInto(login->confirmField(), QStringLiteral("a long password")));
    ASSERT_TRUE(clickOn(login->mainButton()));
    ASSERT_TRUE(stepUntil([&] {
      hub = current<OnlineModeScreen>();
      return hub != nullptr && stage->accounts.isAuthenticated() && !hub->isLoading() && hub->decks().size() == 2 &&
             hub->findMatchButton() != nullptr && hub->findMatchButton()->isVisible();
    })) << "registered and signed in: "
        << (login ? login->errorBoxText().toStdString() : "");
    advance(400);
    // The deck by the title its row shows.
    const std::string deckName = test::starterDecks()[starter].name;
    std::size_t deck = 0;
    while (deck < hub->decks().size() && deckRowTitle(hub->decks()[deck], deck) != deckName) ++deck;
    ASSERT_LT(deck, hub->decks().size()) << "the hub lists no " << deckName;
    hub->selectDeck(deck);
    ASSERT_TRUE(stepUntil([&] { return hub->selectedDeckIndex() == deck; }));
    ASSERT_TRUE(clickOn(hub->findMatchButton()));
    ASSERT_TRUE(stepUntil([&] { return current<MatchmakingScreen>() != nullptr; }));
  }

  MultiplayerGameScreen* matchScreen() const { return current<MultiplayerGameScreen>(); }
  UnifiedGameController* controller() const {
    MultiplayerGameScreen* screen = matchScreen();
    if (screen == nullptr || screen->view() != MultiplayerGameScreen::View::match) return nullptr;
    UnifiedGameController* found = screen->match().controller();
    if (found == nullptr || found->isLoading || !found->gameManager || !found->gameManager->gameState) return nullptr;
    return found;
  }

  // Plays (the computer on this seat, the set-up it leaves to the person done for it) until a
  // battle phase has ended and the match stands in the main phase after it, or the match is over.
  void playThroughABattlePhase() {
    int battles = 0;
    bool inBattle = false;
    ASSERT_TRUE(stepUntil(
        [&] {
          UnifiedGameController* c = controller();
          if (c == nullptr) return false;
          test::startLocalSeat(*c);
          const GamePhase phase = c->gameState()->phase;
          if (phase == GamePhase::battlePhase) inBattle = true;
          if (inBattle && phase == GamePhase::mainPhase) {
            inBattle = false;
            ++battles;
          }
          return battles >= kBattlePhasesPlayed || phase == GamePhase::gameOver;
        },
        kMatchWallMs))
        << "no battle phase was played";
  }
  // The result banner over the match, once the game server has ended it.
  GameResultBanner* resultBanner() const {
    MultiplayerGameScreen* screen = matchScreen();
    if (screen == nullptr) return nullptr;
    // The banner has no meta-object of its own: found by its name, then its type.
    for (QWidget* found : screen->findChildren<QWidget*>(QStringLiteral("gameResultBanner")))
      if (auto* banner = dynamic_cast<GameResultBanner*>(found); banner != nullptr && banner->isVisible())
        return banner;
    return nullptr;
  }
  // Plays on until the game server ends the match and the banner shows the result with the rating
  // the account service gives this player now; the board under the banner still names the
  // opponent.
  ShownResult playToTheEnd(const QString& opponent) {
    const bool ended = stepUntil(
        [&] {
          if (UnifiedGameController* c = controller()) test::startLocalSeat(*c);
          const GameResultBanner* banner = resultBanner();
          return banner != nullptr && banner->config().eloChangeInfo.has_value();
        },
        kToTheEndWallMs);
    const GameResultBanner* banner = resultBanner();
    EXPECT_TRUE(ended && banner != nullptr) << "the match never showed its result with the new rating";
    if (!ended || banner == nullptr) return {};
    namesTheOpponent(opponent);
    const UnifiedGameController* c = controller();
    EXPECT_TRUE(c != nullptr && c->gameState()->phase == GamePhase::gameOver) << "the board is not over";
    return ShownResult{std::string(resultWord(banner->config().resultType)), banner->config().eloChangeInfo->change};
  }
  // Both windows name the opponent: the match's own record and the side panel.
  void namesTheOpponent(const QString& name) {
    ASSERT_NE(matchScreen(), nullptr);
    EXPECT_EQ(matchScreen()->match().effectiveConfig().remotePlayerName, name.toStdString());
    EXPECT_EQ(matchScreen()->sidePanel()->peerName(), name);
  }
  test::DatabaseSandbox sandbox;
  log::ScopedCapture logged;
  std::shared_ptr<const test::HeadlessCatalogue> shipped;
  QtHttpClient http;
  QtWebSocketClient webSockets;
  std::vector<std::shared_ptr<UnifiedGameController>> built;
  std::unique_ptr<test::OnlineMatchStage> stage;
  bool peerCut = false;
  bool peerDone = false;
  std::optional<ShownResult> peerResult;
};

// The first game: it starts the servers and the second game, and reads all three logs.
class OnlineFirstInARealWindow : public OnlineInARealWindow {
 protected:
  ~OnlineFirstInARealWindow() override {
    for (QProcess* process : {peer.get(), server.get()}) {
      if (process == nullptr || process->state() == QProcess::NotRunning) continue;
      process->terminate();
      if (!process->waitForFinished(5000)) process->kill();
      process->waitForFinished(5000);
    }
    // The second game's log beside the pictures, for a person to read when the journey fails,
    // however far it came.
    readPeer();
    std::FILE* out = std::fopen((test::realWindowPictureFolder() / "online_second.log").c_str(), "w");
    if (out != nullptr) {
      std::fwrite(peerLog.data(), 1, peerLog.size(), out);
      std::fclose(out);
    }
  }

  // The built service, as scripts/run-server.sh starts it, on free loopback ports with its database
  // in a folder of its own and the rooms' debug lines on.
  ::testing::AssertionResult startServer() {
    const std::filesystem::path program = test::buildRoot() / "zephyn_vantor_server";
    if (!std::filesystem::exists(program)) return ::testing::AssertionFailure() << program << " is not built";
    accountPort = test::freeTcpPort();
    gamePort = test::freeTcpPort();
    server = std::make_unique<QProcess>();
    server->setProcessChannelMode(QProcess::MergedChannels);
    server->start(
        QString::fromStdString(program.string()),
        {QStringLiteral("--bind"), QStringLiteral("127.0.0.1"), QStringLiteral("--port"), QString::number(accountPort),
         QStringLiteral("--game-port"), QString::number(gamePort), QStringLiteral("--database"),
         QStringLiteral("sqlite:") + dataDir.filePath("accounts.sqlite3"), QStringLiteral("--assets"),
         QString::fromStdString(test::buildRoot().string()), QStringLiteral("--log-level"), QStringLiteral("debug")});
    if (!stepUntil([&] {
          readServer();
          return serverLog.find("[AccountServer] Listening on") != std::string::npos &&
                 serverLog.find("[GameServer] Listening on") != std::string::npos;
        }))
      return ::testing::AssertionFailure() << "the service never listened:\n" << serverLog;
    return ::testing::AssertionSuccess();
  }
  void readServer() {
    if (server) serverLog += server->readAll().toStdString();
  }
  std::unique_ptr<QProcess> startPeer() {
    return test::startPeerGame({.testFilter = "OnlineSecondInARealWindow.*",
                                .environment = {{kRoleVariable, QStringLiteral("second")},
                                                {kLinkPortVariable, QString::number(link->port())},
                                                {kAccountsVariable, accountService()},
                                                {kGamePortVariable, QString::number(gamePort)}},
                                .channels = QProcess::MergedChannels});
  }
  void readPeer() {
    if (peer) peerLog += peer->readAll().toStdString();
  }
  QString accountService() const { return QStringLiteral("http://127.0.0.1:%1").arg(accountPort); }

  QTemporaryDir dataDir;
  std::uint16_t accountPort = 0;
  std::uint16_t gamePort = 0;
  std::unique_ptr<QProcess> server;
  std::unique_ptr<QProcess> peer;
  std::string serverLog;
  std::string peerLog;
};

TEST_F(OnlineFirstInARealWindow, TwoGamesRegisterQueueAndPlayAnOnlineMatchWithTheServerInStep) {
  QElapsedTimer journey;
  journey.start();
  ASSERT_TRUE(dataDir.isValid());
  ASSERT_TRUE(startServer());
  link = test::PeerLink::listen();
  ASSERT_NE(link, nullptr);
  peer = startPeer();
  ASSERT_NO_FATAL_FAILURE(open(kFirstWindow, accountService().toStdString(), webSockets));
  ASSERT_TRUE(stepUntil([&] { return link->isConnected(); })) << "the second game never started";

  // Ann registers and queues first; Bob's game gets the pointer once she waits.
  ASSERT_NO_FATAL_FAILURE(registerAndQueue(QStringLiteral("ann"), kFirstDeck));
  handPointerOver();
  ASSERT_TRUE(stepUntil([&] { return controller() != nullptr; }, kMatchWallMs)) << "no match began";
  ASSERT_NO_FATAL_FAILURE(namesTheOpponent(QStringLiteral("bob")));
  ASSERT_NO_FATAL_FAILURE(playThroughABattlePhase());
  savePicture("online_first_after_a_battle");

  // Bob's link drops: Ann's game says how long the server waits for him. He rejoins, and both
  // play on to the match's end.
  ASSERT_TRUE(stepUntil([&] { return peerCut; }, kMatchWallMs)) << "the second game never dropped its link";
  QString awayNotice;
  bool seenBack = false;
  ASSERT_TRUE(stepUntil(
      [&] {
        readPeer();
        readServer();
        if (MultiplayerGameScreen* screen = matchScreen(); screen != nullptr && !seenBack) {
          const QLabel* notice = screen->opponentAwayNotice();
          const bool shown = notice != nullptr && notice->isVisible();
          if (shown && awayNotice.isEmpty()) {
            awayNotice = notice->text();
            savePicture("online_first_while_the_opponent_is_away");
          } else if (!shown && !awayNotice.isEmpty()) {
            seenBack = true;
            savePicture("online_first_opponent_back");
          }
        }
        if (UnifiedGameController* c = controller()) test::startLocalSeat(*c);
        return peerDone;
      },
      kDropMs + 2 * kMatchWallMs + kToTheEndWallMs))
      << "the second game never played its match to the end after its rejoin";
  EXPECT_TRUE(awayNotice.startsWith(QStringLiteral("Opponent disconnected — waiting up to")))
      << awayNotice.toStdString();
  EXPECT_TRUE(seenBack) << "the notice stayed after the opponent was back";
  const ShownResult annResult = playToTheEnd(QStringLiteral("bob"));
  savePicture("online_first_result");
  ASSERT_TRUE(stepUntil(
      [&] {
        readPeer();
        readServer();
        return peer->state() == QProcess::NotRunning;
      },
      kEndWallMs))
      << "the second game never ended";
  readPeer();
  readServer();
  ASSERT_EQ(peer->exitCode(), 0) << "the second game failed: "
                                 << peerLog.substr(peerLog.size() > 4000 ? peerLog.size() - 4000 : 0);
  EXPECT_FALSE(matchScreen() != nullptr && matchScreen()->match().isSplit());

  // The results agree: one victory and one defeat, or a draw on both, as the server decided and
  // recorded; the account service moved each rating the way the result says.
  ASSERT_TRUE(peerResult.has_value()) << "the second game never told its result";
  const std::string bothResults = annResult.outcome + " " + peerResult->outcome;
  EXPECT_TRUE(bothResults == "victory defeat" || bothResults == "defeat victory" || bothResults == "draw draw")
      << bothResults;
  const std::smatch over = [&] {
    std::smatch found;
    std::regex_search(serverLog, found, std::regex("\\] match over: winner ([0-2]) \\((.*)\\)"));
    return found;
  }();
  ASSERT_FALSE(over.empty()) << "the server never logged the room's end";
  const int annSeat = matchScreen()->match().effectiveConfig().localPlayerNumber();
  const std::string serverSaid = over[1] == "0" ? "draw" : std::stoi(over[1].str()) == annSeat ? "victory" : "defeat";
  EXPECT_EQ(annResult.outcome, serverSaid) << over[0];
  for (const ShownResult& shown : {annResult, *peerResult})
    EXPECT_EQ((shown.ratingChange > 0) - (shown.ratingChange < 0), ratingDirection(shown.outcome))
        << shown.outcome << " " << shown.ratingChange;

  // The fingerprints after every action: the server's, Ann's, and Bob's in the match he left and
  // in the one he rejoined, which the server's replay has brought from the start. Both games
  // applied every action to the last.
  const std::vector<FingerprintLine> onServer = stampedFingerprints(serverLog, "Room");
  std::string annLog;
  for (const std::string& line : logged.texts()) annLog += line + "\n";
  const std::size_t rejoinedAt = peerLog.find(kRejoinedLine);
  ASSERT_NE(rejoinedAt, std::string::npos) << "the second game never rejoined";
  const std::vector<FingerprintLine> onAnn = stampedFingerprints(annLog, "NetworkedMatch");
  const std::vector<FingerprintLine> onBobBefore = stampedFingerprints(peerLog.substr(0, rejoinedAt), "NetworkedMatch");
  // The restore takes the server's results in bursts and logs each where the live match did: its
  // lines are the server's from the first action on, at least those bob had, and those after the
  // restore stand at the server's actions after the replayed ones.
  const std::size_t restoredAt = peerLog.find(kRestoredLine, rejoinedAt);
  ASSERT_NE(restoredAt, std::string::npos) << "the rejoined match was never restored";
  const std::vector<FingerprintLine> onBobReplayed =
      stampedFingerprints(peerLog.substr(rejoinedAt, restoredAt - rejoinedAt), "NetworkedMatch");
  const std::vector<FingerprintLine> onBobRejoined = stampedFingerprints(peerLog.substr(restoredAt), "NetworkedMatch");
  std::fprintf(stderr,
               "[OnlineJourney] fingerprints: %zu on the server, %zu on ann's game, %zu, %zu replayed and %zu on "
               "bob's\n",
               onServer.size(), onAnn.size(), onBobBefore.size(), onBobReplayed.size(), onBobRejoined.size());
  EXPECT_TRUE(agreesWithTheServer(onServer, onBobBefore, 4)) << "bob's game before the drop";
  EXPECT_TRUE(agreesWithTheServer(onServer, onBobReplayed, onBobBefore.size()))
      << "bob's game restored: the replay brought every action bob had, in the server's order";
  EXPECT_TRUE(
      agreesWithTheServer(onServer, onBobRejoined, onServer.size() - onBobReplayed.size(), onBobReplayed.size()))
      << "bob's rejoined game";
  EXPECT_TRUE(agreesWithTheServer(onServer, onAnn, onServer.size())) << "ann's game";
  // Each play went to the server once: a computer's card play is not reported a second time after
  // it resolved, which the server refuses as a card no longer at its hand index.
  constexpr std::string_view kRefused = "Action rejected by server";
  EXPECT_EQ(annLog.find(kRefused), std::string::npos) << annLog.substr(annLog.find(kRefused), 200);
  EXPECT_EQ(peerLog.find(kRefused), std::string::npos) << peerLog.substr(peerLog.find(kRefused), 200);
  std::fprintf(stderr, "[OnlineJourney] the journey took %lld ms\n", static_cast<long long>(journey.elapsed()));
}

// The second game, started by the first one's test: its link to the game server goes through a
// relay it cuts once a battle phase has been played and restores 20 s later.
class OnlineSecondInARealWindow : public OnlineInARealWindow {
 public:
  void TestBody() override {
    const auto gamePort = static_cast<std::uint16_t>(qEnvironmentVariableIntValue(kGamePortVariable));
    relay = std::make_unique<CuttableRelay>(gamePort);
    relayed = std::make_unique<RelayedWebSockets>(webSockets, gamePort, relay->port());
    ASSERT_NO_FATAL_FAILURE(open(kSecondWindow, qEnvironmentVariable(kAccountsVariable).toStdString(), *relayed));
    link = test::PeerLink::connectTo(static_cast<std::uint16_t>(qEnvironmentVariableIntValue(kLinkPortVariable)),
                                     kStepWallMs);
    ASSERT_NE(link, nullptr);
    ASSERT_TRUE(stepUntil([&] { return holdsPointer; }, kMatchWallMs));
    ASSERT_NO_FATAL_FAILURE(registerAndQueue(QStringLiteral("bob"), kSecondDeck));
    ASSERT_TRUE(stepUntil([&] { return controller() != nullptr; }, kMatchWallMs)) << "no match began";
    ASSERT_NO_FATAL_FAILURE(namesTheOpponent(QStringLiteral("ann")));
    ASSERT_NO_FATAL_FAILURE(playThroughABattlePhase());
    savePicture("online_second_after_a_battle");

    relay->cut();
    link->send(kCutLine);
    (void)stepUntil([] { return false; }, kDropMs);
    relay->restore();

    // The reconnects spent, the match offers Rejoin, which restores it from the server's results
    // and plays on.
    const MultiplayerGameScreen* dropped = matchScreen();
    DialogButtonView* rejoin = nullptr;
    ASSERT_TRUE(stepUntil([&] {
      if (ConfirmDialog* dialog = dropped->dialog();
          dialog != nullptr && dialog->title() == QStringLiteral("Connection Lost"))
        for (DialogButtonView* button : dialog->buttons())
          if (button->label() == QStringLiteral("Rejoin")) rejoin = button;
      return rejoin != nullptr;
    })) << "the match never offered Rejoin";
    savePicture("online_second_link_lost");
    advance(400);
    ASSERT_TRUE(clickOn(rejoin));
    ASSERT_TRUE(stepUntil(
        [&] {
          const MultiplayerGameScreen* screen = matchScreen();
          return screen != nullptr && screen->match().inputs().rejoin && controller() != nullptr;
        },
        kMatchWallMs))
        << "the rejoined match never came back";
    ASSERT_NO_FATAL_FAILURE(namesTheOpponent(QStringLiteral("ann")));
    savePicture("online_second_rejoined");
    ASSERT_NO_FATAL_FAILURE(playThroughABattlePhase());
    savePicture("online_second_after_the_rejoin");
    const ShownResult shown = playToTheEnd(QStringLiteral("ann"));
    savePicture("online_second_result");
    link->send(fmt::format("{} {} {}", kResultLine, shown.outcome, shown.ratingChange));
    link->send(kDoneLine);
    QApplication::processEvents();
  }

 private:
  std::unique_ptr<CuttableRelay> relay;
  std::unique_ptr<RelayedWebSockets> relayed;
};

// The second game's test exists only in a process the first one's test started.
[[maybe_unused]] const bool kSecondRegistered = [] {
  if (qEnvironmentVariableIsEmpty(kRoleVariable)) return false;
  ::testing::RegisterTest("OnlineSecondInARealWindow", "PlaysItsPartOfTheJourney", nullptr, nullptr, __FILE__, __LINE__,
                          []() -> OnlineInARealWindow* { return new OnlineSecondInARealWindow(); });
  return true;
}();

}  // namespace
}  // namespace online_journey
}  // namespace zv
