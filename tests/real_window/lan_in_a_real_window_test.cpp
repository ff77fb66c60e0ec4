#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QUdpSocket>

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "audio/sound_manager.h"
#include "config/animation_config.h"
#include "config/app_mode_config.h"
#include "config/build_settings.h"
#include "core/log/log.h"
#include "core/log/log_capture.h"
#include "core/platform/file_system.h"
#include "core/platform/memory_http_client.h"
#include "core/platform/network_interfaces.h"
#include "core/platform/preferences.h"
#include "core/platform/secure_storage.h"
#include "game/ai/ai_personality_manager.h"
#include "game/chain/response_manager.h"
#include "game/game_state.h"
#include "game/log/game_action_log.h"
#include "game/network/game_action_message.h"
#include "game/network/remote_player_controller.h"
#include "game/orchestration/game_manager.h"
#include "game/orchestration/turn_manager.h"
#include "game/unified/unified_game_controller.h"
#include "navigation/app_navigator.h"
#include "navigation/route_table.h"
#include "navigation/screen_context.h"
#include "online/network_sources.h"
#include "real_window/peer_link.h"
#include "real_window/real_pointer.h"
#include "real_window/two_game_journey.h"
#include "screens/main_menu/main_menu_views.h"
#include "screens/main_menu_screen.h"
#include "screens/match/match_screen_view.h"
#include "screens/match/widgets/board_cell.h"
#include "screens/match/widgets/board_grid.h"
#include "screens/match/widgets/dialogs/discard_dialog.h"
#include "screens/match/widgets/game_board_widget.h"
#include "screens/match/widgets/match_screen_banners.h"
#include "screens/online/lan_host_screen.h"
#include "screens/online/lan_join_screen.h"
#include "screens/online/lan_mode_screen.h"
#include "screens/online/multiplayer_game_screen.h"
#include "screens/online/networked_side_panel.h"
#include "services/auth_service.h"
#include "services/localization.h"
#include "services/qt/qt_udp_socket.h"
#include "services/qt/qt_web_socket.h"
#include "services/qt/qt_web_socket_server.h"
#include "support/database_sandbox.h"
#include "support/fake_audio_engine.h"
#include "support/shipped_cards.h"
#include "support/test_paths.h"
#include "vfx/player_portrait_vfx_controller.h"
#include "widgets/dialogs/confirm_dialog.h"
#include "widgets/dialogs/modal_dialog.h"
#include "widgets/host_panel_button.h"

// A LAN match between two games on one X display, each a process of this suite with a window of
// its own, played with the window system's one pointer: the host and the joining player come
// from the main menu through the LAN screens, join by a typed address over loopback and play their
// turns by pointer (a battle unit left to its clock, a discard over the hand limit) until the
// joining player gives the match up by leaving it, which the host's game counts as its win; a third
// game that joins the finished host hears why it may not. The games take turns with the pointer
// over a loopback link of their own and tell each other their match's fingerprint at every choice.
namespace zv {
namespace {

// How the suite tells a process of its own which game of the journey it is.
constexpr const char* kRoleVariable = "ZV_LAN_JOURNEY_ROLE";
constexpr const char* kLinkPortVariable = "ZV_LAN_JOURNEY_LINK";
constexpr const char* kGamePortVariable = "ZV_LAN_JOURNEY_GAME_PORT";
constexpr const char* kDiscoveryPortVariable = "ZV_LAN_JOURNEY_DISCOVERY_PORT";
constexpr std::string_view kJoinerRole = "joiner";
constexpr std::string_view kLateRole = "late";

// Real time the match as a whole may take.
constexpr int kMatchWallMs = 70'000;
// The frames a choice must stand unchanged before its fingerprint counts: the match has settled.
constexpr int kSettledFrames = 3;
// Idle frames of the game holding the pointer before it hands the pointer over.
constexpr int kIdleFramesBeforeHandOver = 3;
// The turn by which the host has been over its hand limit.
constexpr int kTurnCap = 16;

// The two games side by side on the 1920×1080 screen, never overlapping.
const QRect kHostWindow(0, 0, 960, 720);
const QRect kPeerWindow(960, 0, 960, 720);

// The link's lines besides the pointer's.
constexpr std::string_view kAtLine = "at ";
constexpr std::string_view kRanOutLine = "ran out ";
constexpr std::string_view kDoneLine = "done";

std::uint16_t freeUdpPort() {
  QUdpSocket probe;
  probe.bind(QHostAddress::LocalHost, 0);
  return probe.localPort();
}

// Copies the shipped personality files into the sandbox's assets, under their asset paths.
void addOpponentFiles(MemoryAssetBundle& bundle) {
  LocalFileSystem disk;
  const auto root = test::sourceRoot();
  for (const std::string_view id : AIPersonalityManager::kPersonalityIds) {
    const std::string path = AIPersonalityManager::assetPath(id);
    bundle.add(path, disk.readText(root / path));
  }
}

// A choice of the match at which both games stand, and the fingerprint one of them had there.
struct Settled {
  std::string key;
  std::uint64_t fingerprint = 0;
  bool operator==(const Settled&) const = default;
};

void PrintTo(const Settled& settled, std::ostream* out) { *out << settled.key << ": " << settled.fingerprint; }

// One game of the journey: the app's screens over shipped cards in a database of its own, real
// sockets on 127.0.0.1, and virtual time that the frames move on.
class LanInARealWindow : public test::TwoGameJourney {
 protected:
  LanInARealWindow() {
    test::addShippedCards(sandbox.assets());
    addOpponentFiles(sandbox.assets());
    AIPersonalityManager::setInstance(nullptr);
    SoundManager::resetInstance();
    SoundManager::configure(std::make_shared<test::FakeAudioEngine>(), scheduler);
    PlayerPortraitVfxController::configureInstance(scheduler);
    BuildSettings build = BuildSettings::compiled();
    build.appMode = "debug";
    BuildSettings::setInstance(std::make_shared<const BuildSettings>(build));
    AppModeConfig::initialize();
    // The announcements at their quickest, as the real-window match plays them.
    AnimationConfig::instance().setSpeedMultiplier(0.0625);
    sources.lanBindAddress = "127.0.0.1";
    sources.lanBroadcastAddress = "127.0.0.1";
    context.network = &sources;
  }
  ~LanInARealWindow() override {
    navigator.reset();
    scheduler.advanceBy(100);
    QApplication::processEvents();
    SoundManager::resetInstance();
    PlayerPortraitVfxController::resetInstance();
    AIPersonalityManager::setInstance(nullptr);
    BuildSettings::setInstance(nullptr);
    AppModeConfig::reset();
    AnimationConfig::instance().setSpeedMultiplier(1.0);
  }

  // --- The link ------------------------------------------------------------------------------

  void onLinkLine(const std::string& line) override {
    if (line.starts_with(kAtLine)) {
      // "at <fingerprint> <key>"
      const std::string rest = line.substr(kAtLine.size());
      const std::size_t space = rest.find(' ');
      peerSettled.push_back(Settled{rest.substr(space + 1), std::stoull(rest.substr(0, space))});
    } else if (line.starts_with(kRanOutLine)) {
      peerRanOutUnit = line.substr(kRanOutLine.size());
    } else if (line == kDoneLine) {
      peerDone = true;
    }
  }
  bool waitForPointer() {
    return stepUntil([&] { return holdsPointer; });
  }

  // --- The screens ---------------------------------------------------------------------------

  void open(QRect geometry) {
    MainMenuScreen::registerRoute(routes, context);
    LanModeScreen::registerRoute(routes, context, sources);
    MultiplayerGameScreen::registerRoute(routes, context, sources);
    navigator = std::make_unique<AppNavigator>(routes, frames);
    ASSERT_TRUE(showWindow(*navigator, geometry));
    navigator->openFirst(std::string(MainMenuScreen::kRoute));
    advance(MainMenuScreen::kEntryMs + 100);
  }
  template <typename Screen>
  Screen* current() const {
    return dynamic_cast<Screen*>(navigator->currentPage());
  }
  ::testing::AssertionResult typeInto(QLineEdit* field, const QString& text) {
    return TwoGameJourney::typeInto(*navigator, field, text);
  }
  void savePicture(const std::string& name) { TwoGameJourney::savePicture(*navigator, name); }

  // From the main menu's LAN button to the hub, the name typed in.
  void openTheHubAs(const QString& name) {
    auto* menu = current<MainMenuScreen>();
    ASSERT_NE(menu, nullptr);
    const std::vector<MainMenuButton>& specs = menu->buttonSpecs();
    std::size_t lan = 0;
    while (lan < specs.size() && specs[lan].route != LanModeScreen::kRoute) ++lan;
    ASSERT_LT(lan, specs.size()) << "the main menu has no LAN button";
    ASSERT_TRUE(clickOn(menu->buttons()[lan]));
    ASSERT_TRUE(stepUntil([&] { return current<LanModeScreen>() != nullptr; }));
    advance(600);
    ASSERT_TRUE(typeInto(current<LanModeScreen>()->nameField(), name));
  }

  // --- The match -----------------------------------------------------------------------------

  MultiplayerGameScreen* matchScreen() const { return current<MultiplayerGameScreen>(); }
  UnifiedGameController* controller() const {
    MultiplayerGameScreen* screen = matchScreen();
    if (screen == nullptr || screen->view() != MultiplayerGameScreen::View::match) return nullptr;
    UnifiedGameController* found = screen->match().controller();
    if (found == nullptr || found->isLoading || !found->gameManager || !found->gameManager->gameState) return nullptr;
    return found;
  }
  MatchScreenView* view() const { return matchScreen()->matchView(); }
  DiscardDialog* openDiscardDialog() const {
    for (QWidget* open : navigator->findChildren<QWidget*>(QStringLiteral("discardDialog")))
      if (auto* dialog = dynamic_cast<DiscardDialog*>(open); dialog != nullptr && dialog->isVisible()) return dialog;
    return nullptr;
  }
  MatchBannerWidget* bannerWith(MatchLayer layer, std::string_view button) const {
    auto* banner = dynamic_cast<MatchBannerWidget*>(view()->body().layerWidget(layer));
    if (banner == nullptr || !banner->button(button) || !banner->button(button)->enabled) return nullptr;
    return banner;
  }
  QWidget* popupButton(const char* name) const {
    if (QWidget* layer = view()->body().layerWidget(MatchLayer::selectionPopup); layer != nullptr)
      for (QWidget* button : layer->findChildren<QWidget*>(QString::fromLatin1(name)))
        if (button->isVisible()) return button;
    return nullptr;
  }

  // Counts the actions of the match, sent and applied, once the match has its remote player: two
  // games that have heard the same actions stand at the same choice.
  void watchActions(UnifiedGameController& c) {
    if (_watched == c.remoteController.get() || !c.remoteController || !c.onLocalAction) return;
    _watched = c.remoteController.get();
    auto send = c.onLocalAction;
    c.onLocalAction = [this, send](const GameMessage& message) {
      if (message.as<GameActionMessage>() != nullptr) ++_actions;
      send(message);
    };
    auto finished = c.remoteController->onActionFinished;
    c.remoteController->onActionFinished = [this, finished](const GameActionMessage& action,
                                                            const std::optional<std::string>& refusal) {
      ++_actions;
      appliedFromPeer.push_back(action.action);
      if (refusal) ADD_FAILURE() << "the peer's " << action.action << " was refused here: " << *refusal;
      if (finished) finished(action, refusal);
    };
  }

  // The choice the match waits on now, named alike on both games; none while it is on its way
  // somewhere (an announcement, a response window, a peer's action being applied).
  std::optional<std::string> choiceKey() {
    UnifiedGameController* c = controller();
    if (c == nullptr) return std::nullopt;
    watchActions(*c);
    GameManager& engine = *c->gameManager;
    const GameState& match = *engine.gameState;
    if (match.phase == GamePhase::gameOver) return "game over";
    const std::shared_ptr<RemotePlayerController>& remote = c->remoteController;
    if (!remote || remote->queuedActionCount() > 0) return std::nullopt;
    if (c->announcingPhase || c->showingPreBattleIntro || c->showActivationOverlay) return std::nullopt;
    if (engine.responseManager->activeWindow() != nullptr) return std::nullopt;
    const TurnManager& turns = *engine.turnManager;
    bool waits = false;
    std::string unit;
    switch (match.phase) {
      case GamePhase::mulligan:
      case GamePhase::setup:
        // Each side chooses on its own machine at once.
        waits = true;
        break;
      case GamePhase::mainPhase:
        waits = turns.hasActionCompleter() || remote->isMainPhaseWaitPending() || openDiscardDialog() != nullptr ||
                remote->pendingDiscardCount().has_value();
        break;
      case GamePhase::battlePhase:
        // This side's unit waits on the turn loop, the other side's on the peer.
        waits = turns.currentBattleUnit != nullptr &&
                (remote->isBattleWaitPending() ||
                 (turns.isWaitingForBattleAction && c->battleTurnUnit == turns.currentBattleUnit));
        if (waits) unit = turns.currentBattleUnit->instanceId;
        break;
      default:
        break;
    }
    if (!waits) return std::nullopt;
    if (match.phase == GamePhase::setup) return fmt::format("setup after {} actions", _actions);
    return fmt::format("{} of turn {}, {} to play{}{}, after {} actions", kGamePhaseTable.name(match.phase),
                       match.turnNumber, kPlayerTable.name(match.currentPlayer), unit.empty() ? "" : ", unit ", unit,
                       _actions);
  }

  // Notes the choice the match has settled at, tells the peer and logs it.
  void noteSettled() {
    const std::optional<std::string> key = choiceKey();
    const std::uint64_t fingerprint = key ? controller()->gameManager->gameState->fingerprint() : 0;
    if (!key || *key != _candidate.key || fingerprint != _candidate.fingerprint) {
      _candidate = key ? Settled{*key, fingerprint} : Settled{};
      _stable = 0;
      return;
    }
    if (++_stable != kSettledFrames) return;
    if (!settled.empty() && settled.back().key == *key) return;
    settled.push_back(_candidate);
    log::info("[LanJourney] {} settled at {}: fingerprint {}", _role, *key, fingerprint);
    link->send(fmt::format("{}{} {}", kAtLine, fingerprint, *key));
  }
  bool isSettled() const {
    return _stable >= kSettledFrames && !settled.empty() && settled.back().key == _candidate.key;
  }
  // The peer has stood at the choice this game stands at.
  bool peerStandsHere() const {
    return isSettled() && !peerSettled.empty() && peerSettled.back().key == settled.back().key;
  }

  // This game's one answer by pointer to what its match asks of its own player now; false when
  // nothing is asked, or the peer has not caught up with the choice yet.
  bool answerByPointer() {
    UnifiedGameController* c = controller();
    if (c == nullptr) return false;
    // What only this machine waits on: a response window's pass and the end of the standby.
    for (const auto& [layer, button] : {std::pair{MatchLayer::responsePrompt, ResponsePrompt::kPass},
                                        std::pair{MatchLayer::standbyPrompt, StandbyPrompt::kContinue}}) {
      if (MatchBannerWidget* banner = bannerWith(layer, button)) {
        EXPECT_TRUE(clickOn(banner, banner->button(button)->rect.center().toPoint()));
        return true;
      }
    }
    if (!peerStandsHere()) return false;
    GameManager& engine = *c->gameManager;
    const GameState& match = *engine.gameState;
    const Player local = c->localPlayer();
    if (!settled.empty() && peerSettled.back() != settled.back()) {
      ADD_FAILURE() << "at " << settled.back().key << " this game's fingerprint is " << settled.back().fingerprint
                    << ", the peer's " << peerSettled.back().fingerprint;
    }
    if (match.phase == GamePhase::mulligan) {
      if (MatchBannerWidget* banner = bannerWith(MatchLayer::mulliganBanner, MulliganBanner::kKeepHand)) {
        EXPECT_TRUE(clickOn(banner, banner->button(MulliganBanner::kKeepHand)->rect.center().toPoint()));
        return true;
      }
      return false;
    }
    if (match.phase == GamePhase::setup) {
      const SetupSubPhase part = engine.setupSubPhaseOf(local);
      if (part == SetupSubPhase::placeChampion && !engine.getValidChampionPositions().empty())
        return clickCellOrFail(engine.getValidChampionPositions().front());
      if (part == SetupSubPhase::placeCastle && !engine.getValidCastlePositions().empty())
        return clickCellOrFail(engine.getValidCastlePositions().front());
      return false;
    }
    if (DiscardDialog* dialog = openDiscardDialog()) {
      discardByPointer(*dialog);
      return true;
    }
    if (match.phase == GamePhase::mainPhase && match.currentPlayer == local &&
        engine.turnManager->hasActionCompleter()) {
      HostPanelButton* endTurn = matchScreen()->sidePanel()->endTurnButton();
      if (!endTurn->isEnabled()) return false;
      EXPECT_TRUE(clickOn(endTurn));
      return true;
    }
    const UnitRef acting = c->battleTurnUnit;
    if (match.phase == GamePhase::battlePhase && acting && acting->owner == local &&
        engine.turnManager->isWaitingForBattleAction) {
      if (letsAClockRunOut && ranOutUnit.empty()) {
        runOutTheClock(acting);
        return true;
      }
      if (QWidget* wait = popupButton("waitButton")) {
        EXPECT_TRUE(clickOn(wait));
        return true;
      }
      // The popup stands over the selected unit: a click on the unit brings it.
      return clickCellOrFail(acting->position);
    }
    return false;
  }
  // Leaves this side's acting unit to its clock: the match's time runs on in quarter seconds, the
  // acting unit's box counting down the last ten, until the unit has waited for its time.
  void runOutTheClock(const UnitRef& unit) {
    ranOutUnit = unit->card->name;
    for (int i = 0; i < 200 && controller() != nullptr && controller()->battleTurnUnit == unit; ++i) {
      scheduler.advanceBy(250);
      scheduler.runMicrotasks();
      QApplication::processEvents();
      readLink();
      const std::optional<int> left = controller()->battleTurnSecondsLeft();
      if (!clockShown.isEmpty() || !left || *left > 5) continue;
      frame();
      const QLabel* clock = matchScreen()->sidePanel()->battleClock();
      EXPECT_TRUE(clock->isVisible());
      clockShown = clock->text();
      EXPECT_EQ(clockShown, QString::number(*left) + QStringLiteral(" s left"));
      savePicture("lan_host_battle_clock");
    }
    EXPECT_NE(controller()->battleTurnUnit, unit) << "the clock of " << ranOutUnit << " never ran out";
    link->send(std::string(kRanOutLine) + ranOutUnit);
  }
  // The match's own log, as the side panel lists it, has the line.
  bool matchLogSays(std::string_view text) const {
    const UnifiedGameController* c = controller();
    if (c == nullptr || !c->gameManager->gameState->actionLog) return false;
    const std::vector<GameAction> lines = c->gameManager->gameState->actionLog->actions();
    return std::any_of(lines.begin(), lines.end(), [&](const GameAction& line) { return line.message == text; });
  }
  bool clickCellOrFail(Position at) {
    BoardCell* cell = view()->board()->camera() == nullptr ? view()->board()->grid()->cellAt(at) : nullptr;
    EXPECT_NE(cell, nullptr) << "no cell " << at << " to click (or the board is in a camera)";
    if (cell == nullptr) return false;
    EXPECT_TRUE(clickOn(cell));
    return true;
  }
  void discardByPointer(DiscardDialog& dialog) {
    for (int i = 0; !dialog.isChoiceComplete() && i < dialog.handSize(); ++i)
      if (!dialog.isSelected(i)) {
        EXPECT_TRUE(clickOn(&dialog, dialog.tileRect(i).center().toPoint()));
      }
    EXPECT_TRUE(clickOn(&dialog, dialog.confirmButtonRect().center().toPoint()));
    ++discardsByPointer;
  }

  // Plays the match by pointer until `done` holds: whoever holds the pointer answers what its own
  // player is asked once the peer stands at the same choice, and hands the pointer over when it has
  // nothing to answer.
  ::testing::AssertionResult playUntil(
      const std::function<bool()>& done, const std::function<bool()>& finalMove = [] { return false; }) {
    QElapsedTimer wall;
    wall.start();
    while (wall.elapsed() < kMatchWallMs) {
      if (done()) return ::testing::AssertionSuccess();
      step();
      noteSettled();
      if (UnifiedGameController* c = controller(); c != nullptr && c->gameManager->gameState->turnNumber > kTurnCap)
        return ::testing::AssertionFailure() << "turn " << kTurnCap << " passed";
      if (!holdsPointer) {
        _idleFrames = 0;
        continue;
      }
      if (finalMove() || answerByPointer()) {
        _idleFrames = 0;
        continue;
      }
      if (++_idleFrames >= kIdleFramesBeforeHandOver) handPointerOver();
    }
    return ::testing::AssertionFailure() << "the match took longer than " << kMatchWallMs << " ms; last settled at "
                                         << (settled.empty() ? std::string("nothing") : settled.back().key)
                                         << ", the peer at "
                                         << (peerSettled.empty() ? std::string("nothing") : peerSettled.back().key);
  }

  // Before the rest, so that it goes after them: the database, assets and preferences of the game.
  test::DatabaseSandbox sandbox;
  log::ScopedCapture logged;
  Localization texts;
  MemoryHttpClient http{scheduler};
  MemorySecureStorage secrets;
  MemoryPreferences preferences;
  AuthService accounts{http, secrets, "http://accounts.test:5000", &preferences};
  QtWebSocketClient webSockets;
  QtWebSocketServerFactory servers;
  QtUdpSocketFactory udp;
  MemoryNetworkInterfaces interfaces;
  NetworkSources sources{.http = http,
                         .secureStorage = secrets,
                         .webSockets = webSockets,
                         .webSocketServers = servers,
                         .udp = udp,
                         .interfaces = interfaces,
                         .accounts = accounts};
  ScreenContext context{scheduler, frames, settings, texts, fixedRandom(29)};
  RouteTable routes;
  std::unique_ptr<AppNavigator> navigator;

  std::vector<Settled> settled;
  std::vector<Settled> peerSettled;
  std::vector<std::string> appliedFromPeer;
  int discardsByPointer = 0;
  // The host leaves its first battle unit to its clock.
  bool letsAClockRunOut = false;
  std::string ranOutUnit;
  std::string peerRanOutUnit;
  QString clockShown;
  bool peerDone = false;

 protected:
  std::string _role = "host";

 private:
  const RemotePlayerController* _watched = nullptr;
  int _actions = 0;
  Settled _candidate;
  int _stable = 0;
  int _idleFrames = 0;
};

// The host's side of the journey starts the other games as processes of this suite.
class LanHostInARealWindow : public LanInARealWindow {
 protected:
  // Starts this suite again in `role`, its window beside the host's.
  std::unique_ptr<QProcess> startPeer(std::string_view role) {
    return test::startPeerGame(
        {.testFilter = "LanPeerInARealWindow.*",
         .environment = {{kRoleVariable, QString::fromUtf8(role.data(), static_cast<qsizetype>(role.size()))},
                         {kLinkPortVariable, QString::number(link->port())},
                         {kGamePortVariable, QString::number(sources.lanGamePort)},
                         {kDiscoveryPortVariable, QString::number(sources.lanDiscoveryPort)}}});
  }
  // The peer's process ended well.
  ::testing::AssertionResult finished(QProcess& process) {
    QElapsedTimer ending;
    ending.start();
    std::fprintf(stderr, "[LanJourney] waiting for the peer to end\n");
    if (!stepUntil([&] { return process.state() == QProcess::NotRunning; }, 90'000))
      return ::testing::AssertionFailure() << "the peer never ended";
    std::fprintf(stderr, "[LanJourney] the peer took %lld ms to end\n", static_cast<long long>(ending.elapsed()));
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
      return ::testing::AssertionFailure() << "the peer failed with " << process.exitCode();
    return ::testing::AssertionSuccess();
  }
};

TEST_F(LanHostInARealWindow, TwoGamesPlayALanMatchByPointerAndAThirdHearsItIsOver) {
  QElapsedTimer journey;
  journey.start();
  sources.lanGamePort = test::freeTcpPort();
  sources.lanDiscoveryPort = freeUdpPort();
  link = test::PeerLink::listen();
  ASSERT_NE(link, nullptr);
  std::unique_ptr<QProcess> joiner = startPeer(kJoinerRole);
  ASSERT_NO_FATAL_FAILURE(open(kHostWindow));
  ASSERT_TRUE(stepUntil([&] { return link->isConnected(); })) << "the joining game never started";

  // Ann hosts as Sun from the main menu.
  holdsPointer = true;
  ASSERT_NO_FATAL_FAILURE(openTheHubAs(QStringLiteral("Ann")));
  LanModeScreen& hub = *current<LanModeScreen>();
  for (lan_mode_views::SideChip* chip : hub.sideChips())
    if (chip->label() == QStringLiteral("Sun (1st)")) {
      ASSERT_TRUE(clickOn(chip));
    }
  ASSERT_TRUE(clickOn(hub.hostButton()));
  ASSERT_TRUE(stepUntil([&] {
    const LanHostScreen* host = current<LanHostScreen>();
    return host != nullptr && host->view() == LanHostScreen::View::waiting;
  }));
  handPointerOver();

  // Bob joins: the host screen names him before the match replaces it.
  QString joinedName;
  ASSERT_TRUE(stepUntil([&] {
    if (const LanHostScreen* host = current<LanHostScreen>();
        host != nullptr && host->view() == LanHostScreen::View::connected)
      joinedName = host->joinedNameText();
    return controller() != nullptr;
  })) << "no match began";
  EXPECT_EQ(joinedName, QStringLiteral("Bob"));
  EXPECT_EQ(matchScreen()->sidePanel()->peerName(), QStringLiteral("Bob"));
  EXPECT_EQ(controller()->localPlayer(), Player::player1);

  // The match, until Bob leaves it once Ann's discard over the hand limit has reached his game; her
  // first battle unit waits for its time to run out.
  letsAClockRunOut = true;
  ASSERT_TRUE(playUntil([&] { return matchScreen()->dialog() != nullptr; }));
  EXPECT_FALSE(clockShown.isEmpty()) << "the acting unit's box never counted down";
  EXPECT_TRUE(matchLogSays(ranOutUnit + " waits: time ran out")) << ranOutUnit;
  savePicture("lan_host_opponent_left");
  EXPECT_EQ(matchScreen()->dialog()->title(), QStringLiteral("Opponent Disconnected"));
  EXPECT_EQ(controller()->winnerName, std::optional<std::string>("Ann"));
  EXPECT_EQ(discardsByPointer, 1);
  // The match's own comparison of the fingerprints that Bob's actions carried found no split.
  EXPECT_FALSE(matchScreen()->match().isSplit());
  EXPECT_GT(controller()->remoteController->fingerprintsCompared(), 0);
  ASSERT_TRUE(stepUntil([&] { return peerDone; }));
  ASSERT_TRUE(finished(*joiner));
  // Both games stood at every choice with one fingerprint.
  EXPECT_GE(settled.size(), 10u);
  EXPECT_EQ(settled, peerSettled);
  for (std::size_t i = 0; i < settled.size() && i < peerSettled.size(); ++i)
    EXPECT_EQ(settled[i], peerSettled[i])
        << "choice " << i << ": " << settled[i].key << " here, " << peerSettled[i].key << " there";

  // A third game joins the finished host by its address and hears that the match is over.
  link = test::PeerLink::listen();
  ASSERT_NE(link, nullptr);
  std::unique_ptr<QProcess> late = startPeer(kLateRole);
  ASSERT_TRUE(stepUntil([&] { return link->isConnected(); })) << "the third game never started";
  peerDone = false;
  handPointerOver();
  ASSERT_TRUE(stepUntil([&] { return peerDone; }));
  ASSERT_TRUE(finished(*late));
  EXPECT_TRUE(logged.contains("[LanGameHost] The match is over"));
  std::fprintf(stderr, "[LanJourney] the journey took %lld ms\n", static_cast<long long>(journey.elapsed()));
}

// The joining game, and the third one, started by the host's test.
class LanPeerInARealWindow : public LanInARealWindow {
 public:
  void TestBody() override {
    _role = qEnvironmentVariable(kRoleVariable).toStdString();
    sources.lanGamePort = static_cast<std::uint16_t>(qEnvironmentVariableIntValue(kGamePortVariable));
    sources.lanDiscoveryPort = static_cast<std::uint16_t>(qEnvironmentVariableIntValue(kDiscoveryPortVariable));
    // The window first: the host's game goes on only once this one stands beside it.
    ASSERT_NO_FATAL_FAILURE(open(kPeerWindow));
    link = test::PeerLink::connectTo(static_cast<std::uint16_t>(qEnvironmentVariableIntValue(kLinkPortVariable)),
                                     kStepWallMs);
    ASSERT_NE(link, nullptr);
    ASSERT_TRUE(waitForPointer());
    if (_role == kJoinerRole) {
      ASSERT_NO_FATAL_FAILURE(joinAndPlay());
    } else {
      ASSERT_NO_FATAL_FAILURE(joinTooLate());
    }
    link->send(kDoneLine);
    QApplication::processEvents();
  }

 private:
  void joinByTypedAddress(const QString& name) {
    ASSERT_NO_FATAL_FAILURE(openTheHubAs(name));
    ASSERT_TRUE(clickOn(current<LanModeScreen>()->joinButton()));
    ASSERT_TRUE(stepUntil([&] { return current<LanJoinScreen>() != nullptr; }));
    advance(600);
    LanJoinScreen& join = *current<LanJoinScreen>();
    ASSERT_TRUE(typeInto(join.addressField(), QStringLiteral("127.0.0.1")));
    ASSERT_TRUE(clickOn(join.connectButton()));
  }

  void joinAndPlay() {
    ASSERT_NO_FATAL_FAILURE(joinByTypedAddress(QStringLiteral("Bob")));
    ASSERT_TRUE(stepUntil([&] { return controller() != nullptr; })) << "no match began";
    EXPECT_EQ(matchScreen()->sidePanel()->peerName(), QStringLiteral("Ann"));
    EXPECT_EQ(controller()->localPlayer(), Player::player2);

    // Once the host's discard over the hand limit is applied here and both stand at the next
    // choice, Bob leaves by the side panel's Disconnect.
    bool left = false;
    const auto leave = [&] {
      if (left || !peerStandsHere()) return false;
      if (std::find(appliedFromPeer.begin(), appliedFromPeer.end(), "discard") == appliedFromPeer.end()) return false;
      savePicture("lan_joiner_before_leaving");
      EXPECT_FALSE(matchScreen()->match().isSplit());
      EXPECT_GT(controller()->remoteController->fingerprintsCompared(), 0);
      // The host's unit that waited for its clock waited here too, told so.
      EXPECT_FALSE(peerRanOutUnit.empty()) << "the host let no clock run out";
      EXPECT_TRUE(matchLogSays(peerRanOutUnit + " waits: time ran out")) << peerRanOutUnit;
      EXPECT_TRUE(clickOn(matchScreen()->sidePanel()->leaveButton()));
      // A running match may ask first; the answer is to leave.
      DialogButtonView* leaveButton = nullptr;
      EXPECT_TRUE(stepUntil([&] {
        for (ConfirmDialog* dialog : navigator->findChildren<ConfirmDialog*>())
          if (dialog->isVisible() && dialog->title() == QStringLiteral("Leave Match?"))
            for (DialogButtonView* button : dialog->buttons())
              if (button->label() == QStringLiteral("Leave")) leaveButton = button;
        return leaveButton != nullptr || current<MainMenuScreen>() != nullptr;
      })) << "Disconnect neither left nor asked";
      if (leaveButton != nullptr) {
        advance(400);
        EXPECT_TRUE(clickOn(leaveButton));
      }
      left = true;
      return true;
    };
    ASSERT_TRUE(playUntil([&] { return left && current<MainMenuScreen>() != nullptr; }, leave));
  }

  void joinTooLate() {
    ASSERT_NO_FATAL_FAILURE(joinByTypedAddress(QStringLiteral("Cid")));
    LanJoinScreen* join = nullptr;
    ASSERT_TRUE(stepUntil([&] {
      join = current<LanJoinScreen>();
      return join != nullptr && !join->state().isConnecting() && !join->errorBoxText().isEmpty();
    }));
    EXPECT_EQ(join->errorBoxText(), QStringLiteral("The match is over"));
    EXPECT_EQ(matchScreen(), nullptr);
    savePicture("lan_late_join_refused");
  }
};

// The peer's test exists only in a process the host's test started.
[[maybe_unused]] const bool kPeerRegistered = [] {
  if (qEnvironmentVariableIsEmpty(kRoleVariable)) return false;
  ::testing::RegisterTest("LanPeerInARealWindow", "PlaysItsPartOfTheJourney", nullptr, nullptr, __FILE__, __LINE__,
                          []() -> LanInARealWindow* { return new LanPeerInARealWindow(); });
  return true;
}();

}  // namespace
}  // namespace zv
