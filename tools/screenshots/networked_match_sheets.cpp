/*
 * Stages a networked match with both ends in one process: a NetworkedMatch for the host and the
 * real MultiplayerGameScreen for the client, joined through an in-memory socket network. The
 * constructor connects them and starts the host; onLaidOut then plays both seats to a main phase
 * and bends the state into the requested moment. Both ends share the scene's scheduler, so
 * messages and timers move on as settle and playUntil advance it. The loading and error moments
 * put a server that sends nothing by itself in place of the host.
 */
#include "networked_match_sheets.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/assets/asset_bundle.h"
#include "core/async/wait.h"
#include "core/platform/memory_http_client.h"
#include "core/platform/memory_web_socket.h"
#include "core/platform/preferences.h"
#include "core/platform/secure_storage.h"
#include "game/game_state.h"
#include "game/network/match_messages.h"
#include "game/orchestration/game_manager.h"
#include "game/orchestration/turn_manager.h"
#include "game/unified/unified_game_controller.h"
#include "navigation/screen_context.h"
#include "online/networked_match.h"
#include "screens/online/multiplayer_game_screen.h"
#include "screens/online/networked_side_panel.h"
#include "services/auth_service.h"
#include "services/tile_art_manager.h"
#include "vfx/player_portrait_vfx_controller.h"
#include "widgets/dialogs/confirm_dialog.h"
#include "widgets/snack_bar.h"

namespace zv::screenshots {

namespace {

// Used for the screen context, the host's server and the host's match alike, so that each run
// draws the same random numbers.
constexpr std::uint64_t kNetSceneSeed = 31;
constexpr std::int64_t kNetSceneStepMs = 100;
// Bounds playUntil: 600 steps of 100 ms are 60 seconds of scheduler time, after which it returns
// even if the awaited state never came.
constexpr int kNetSceneStepCap = 600;
// How long the game server holds a dropped seat, in seconds.
constexpr std::int64_t kNetSceneSeatHeldSeconds = 60;

// The constructor looks only for loading and error, which get the silent server; onLaidOut tells
// the rest apart. myTurn has no branch of its own, since it is the state the common path arrives
// at.
enum class NetMoment {
  loading,
  error,
  myTurn,
  waiting,
  battleUnit,
  panelSizes,
  opponentLeft,
  split,
  linkLost,
  opponentAway,
  errorBar,
  wonWithRating,
  lostWithRating
};

// Reads the cards once into a plain list. An asset without text is passed over, and one that
// throws while being parsed or turned into a card is dropped alone, so the rest of the pool still
// loads.
std::vector<CardRef> netShippedPool() {
  std::vector<CardRef> cards;
  for (const std::string& path : AssetBundle::instance().listAssets("assets/cards/")) {
    if (!path.ends_with(".json")) continue;
    try {
      if (const auto text = AssetBundle::instance().loadText(path))
        cards.push_back(makeCardRef(CardModel::fromJson(Json::parse(*text))));
    } catch (const std::exception&) {
    }
  }
  return cards;
}

// The client's screen and its host: the host deals and starts the match, both hands are kept and
// both sides set up on the first cells offered, then the moment's turn is reached.
class NetworkedMatchScene final : public QWidget, public SceneActor {
 public:
  // _accounts is built from _http, _secrets and _preferences, so those three have to stay declared
  // before it.
  NetworkedMatchScene(SceneContext& scene, NetMoment moment)
      : _context{scene.scheduler, scene.frames, scene.settings, shippedTexts(), fixedRandom(kNetSceneSeed)},
        _moment(moment),
        _network(scene.scheduler),
        _http(scene.scheduler),
        _accounts(_http, _secrets, "http://accounts.test:5000", &_preferences) {
    setObjectName(QStringLiteral("networkedMatchScene"));
    resize(scene.size);
    runToCompletion(scene.scheduler, TileArtManager::instance().initialize());
    // The portrait controller is a process-wide instance. It is reset first so that this scene's
    // scheduler replaces whatever an earlier user had configured.
    PlayerPortraitVfxController::resetInstance();
    PlayerPortraitVfxController::configureInstance(scene.scheduler);
    _pool = netShippedPool();

    // The sources answer from memory: cards come from _pool, and there are no saved decks and no
    // avatar. makeController holds the scene context by reference, so the context has to outlive
    // every use of the sources.
    NetworkedMatchSources sources;
    sources.cardPool = [this]() -> Task<std::vector<CardRef>> { co_return _pool; };
    sources.loadPersonalities = []() -> Task<void> { co_return; };
    sources.deckById = [](std::int64_t) -> Task<std::optional<SavedDeck>> { co_return std::nullopt; };
    sources.makeController = [&scene](GameModeConfig config) {
      return std::make_shared<UnifiedGameController>(std::move(config), scene.scheduler);
    };
    sources.localAvatar = []() -> std::optional<Json> { return std::nullopt; };

    // The client's link, accepted by a host that starts the match, or by a silent stand-in.
    std::unique_ptr<GameConnection> connection = std::make_unique<GameConnection>(scene.scheduler, _network);
    std::uint16_t port = 0;
    if (moment == NetMoment::loading || moment == NetMoment::error) {
      // Port 0 leaves the choice to the network, so the real number is read back below. The
      // accepted link is kept in _silentPeer, which lets onLaidOut send through it later.
      _silent = _network.listen("127.0.0.1", 0, 1 << 20,
                                {.onConnection = [this](std::shared_ptr<WebSocket> link) { _silentPeer = link; }});
      port = _silent->port();
    } else {
      auto host = std::make_unique<LanGameHost>(_network, Random(kNetSceneSeed),
                                                LanGameHostOptions{.bindAddress = "127.0.0.1", .port = 0});
      // Hosting has to be up before the port is read and the client connects to it.
      runToCompletion(scene.scheduler, host->startHosting());
      port = host->port();
      NetworkedMatchInputs hostInputs;
      hostInputs.config = game_modes::lanHost("Ann", "Bob");
      hostInputs.lanHost = std::move(host);
      hostInputs.side = PlayerSide::sun;
      // Only the inputs are kept for now. The host's match is created at the end of the
      // constructor, once the client's screen exists to receive what the host sends.
      _hostInputs = std::move(hostInputs);
      _sources = sources;
    }
    (void)runToCompletion(scene.scheduler, connection->connect("ws://127.0.0.1:" + std::to_string(port)));
    // The silent server gets no join request; these scenes need only the open link. With a real
    // host, the 10 ms let the request arrive, and the message handler is cleared before the
    // connection is handed to the screen.
    if (!_silent) {
      connection->send(JoinRequest({.playerName = "Bob", .version = "0.1.0"}));
      scene.scheduler.advanceBy(10);
      connection->onMessage = {};
    }

    NetworkedMatchInputs inputs;
    inputs.config = game_modes::lanClient("Bob", "Ann");
    inputs.connection = std::move(connection);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    _screen = new MultiplayerGameScreen(_context, _accounts, std::move(inputs), sources, this);
    row->addWidget(_screen, 1);
    // _hostInputs is filled only in the branch with a real host, so its presence decides whether
    // there is a second side to start.
    if (_hostInputs) {
      _host = std::make_unique<NetworkedMatch>(scene.scheduler, _accounts, std::move(*_hostInputs), *_sources,
                                               Random(kNetSceneSeed), NetworkedMatchScreen{});
      _host->begin();
    }
  }
  // The screen goes first, while the accounts, context and network it was built on are still
  // alive; as a plain child it would outlast them. The portrait controller is reset last so that
  // it does not keep this scene's scheduler.
  ~NetworkedMatchScene() override {
    delete _screen;
    _host.reset();
    PlayerPortraitVfxController::resetInstance();
  }

  void onLaidOut(SceneContext& scene) override {
    if (_moment == NetMoment::loading) return settle(scene, 300);
    if (_moment == NetMoment::error) {
      // The start is written by hand and fills in just the seat and the two champions. It goes out
      // over the link that the constructor's connect made the silent server accept.
      GameStartMessage start(
          {.yourPlayer = 2, .p1Champion = "major_00_the_fool", .p2Champion = "major_01_the_magician"});
      _silentPeer->sendText(start.encode());
      return settle(scene, 300);
    }
    // The host's main phase of the first turn; the client's own is the next.
    playUntil(scene, [this] { return isMainPhaseOf(Player::player1); });
    if (_moment == NetMoment::split) {
      // The host's copy alone loses a point of its champion's health; its end of the phase tells.
      _host->controller()->gameManager->gameState->player1.championUnit->hp -= 1;
      _host->controller()->endTurn();
      playUntil(scene, [this] { return _screen->dialog() != nullptr; });
      settle(scene, 300);
      // Checked again because playUntil also returns when its step cap runs out, without a dialog.
      if (_screen->dialog() != nullptr) markAsOverlay(_screen->dialog());
      for (QWidget* button : findChildren<QWidget*>(QStringLiteral("uiSettingsButton"))) markAsOverlay(button);
      return settle(scene, 400);
    }
    // For waiting, the host's turn is simply left open, which keeps the client on the other side's
    // main phase.
    if (_moment != NetMoment::waiting) {
      _host->controller()->endTurn();
      playUntil(scene, [this] { return isMainPhaseOf(Player::player2); });
    }
    // The client's controller can be used from here on: isMainPhaseOf holds only once the
    // controller, its manager and the game state all exist.
    UnifiedGameController& client = *_screen->match().controller();
    for (QWidget* button : findChildren<QWidget*>(QStringLiteral("uiSettingsButton"))) markAsOverlay(button);
    if (_moment == NetMoment::battleUnit || _moment == NetMoment::panelSizes) {
      // Written straight into the client's copy, and the host is not told. Direct writes announce
      // nothing, so notifyListeners has to follow for the screen to show them.
      GameState& match = *client.gameManager->gameState;
      match.phase = GamePhase::battlePhase;
      client.battleTurnUnit = match.player2.championUnit;
      client.notifyListeners();
    }
    if (_moment == NetMoment::panelSizes) addPanelSizes(client);
    if (_moment == NetMoment::opponentLeft) {
      // Destroying the host's match takes its end of the link with it; the time after that lets
      // the client notice and put up its question.
      _host.reset();
      settle(scene, 300);
      if (_screen->dialog() != nullptr) markAsOverlay(_screen->dialog());
      // The result of the match won by default stands under the question by design.
      for (QWidget* banner : findChildren<QWidget*>(QStringLiteral("gameResultBanner"))) markAsOverlay(banner);
    }
    if (_moment == NetMoment::errorBar) client.onError("Not enough Flow to cast this card");
    if (_moment == NetMoment::linkLost) {
      // The connection's own reports of an online link that dropped and whose reconnects ran out.
      _screen->match().handleOnlineDisconnected("Connection closed");
      _screen->match().handleOnlineError("Max reconnect attempts reached");
      settle(scene, 300);
      if (_screen->dialog() != nullptr) markAsOverlay(_screen->dialog());
    }
    if (_moment == NetMoment::opponentAway) {
      // What the game server tells the seat that stays, 13 s after the opponent's link dropped.
      _screen->match().handleOnlineMessage(std::make_shared<OpponentLinkMessage>(
          OpponentLinkFields{.away = true, .secondsLeft = kNetSceneSeatHeldSeconds - 13}));
      settle(scene, 300);
      markAsOverlay(_screen->opponentAwayNotice());
    }
    if (_moment == NetMoment::wonWithRating || _moment == NetMoment::lostWithRating) showRatedResult(scene, client);
    settle(scene, 400);
    // Looked up after the last settle and for every moment that gets this far, so a bar raised by
    // any of them is marked.
    if (_screen->errorBar() != nullptr) markAsOverlay(_screen->errorBar());
  }

 private:
  // Judged by the client's copy, so it turns true only when the host's moves have arrived there.
  // It stays false while the phase is still being announced, which keeps the scene from acting
  // under the announcement.
  bool isMainPhaseOf(Player side) const {
    const UnifiedGameController* client = _screen->match().controller();
    if (client == nullptr || client->gameManager == nullptr || !client->gameManager->gameState) return false;
    const GameState& match = *client->gameManager->gameState;
    return match.phase == GamePhase::mainPhase && match.currentPlayer == side && !client->announcingPhase;
  }

  // Both machines' hands kept and sides set up as a person at each would, until `reached`.
  template <typename Reached>
  void playUntil(SceneContext& scene, Reached reached) {
    // The condition is tested before each step, so nothing is played if it already holds. Each
    // round lets the host's seat act, then the client's, and then gives both 100 ms to exchange
    // the results.
    for (int step = 0; step < kNetSceneStepCap && !reached(); ++step) {
      for (UnifiedGameController* c : {_host ? _host->controller() : nullptr, _screen->match().controller()})
        if (c != nullptr) startSeat(*c);
      settle(scene, kNetSceneStepMs);
    }
  }

  // Makes at most one move per call and relies on playUntil to call again. While a side is
  // loading, announcing a phase or showing its intro it does nothing, so no move is made before
  // that side is ready.
  static void startSeat(UnifiedGameController& c) {
    if (c.isLoading || !c.gameManager || !c.gameManager->gameState) return;
    GameManager& engine = *c.gameManager;
    const GameState& match = *engine.gameState;
    if (c.announcingPhase || c.showingPreBattleIntro) return;
    // Ending the phase without choosing cards keeps the hand. The flag stops a second call while
    // the other seat is still deciding.
    if (match.phase == GamePhase::mulligan && !match.getPlayerState(c.localPlayer()).hasUsedMulligan) {
      c.endMulliganPhase();
    } else if (match.phase == GamePhase::setup) {
      const SetupSubPhase part = engine.setupSubPhase();
      // The first offered cell is taken, which gives the same setup for the same match. With no
      // cell offered the seat waits for a later step.
      if (part == SetupSubPhase::placeChampion && !engine.getValidChampionPositions().empty())
        c.startTask(c.handleSetupTap(engine.getValidChampionPositions().front()), "scene.setup");
      else if (part == SetupSubPhase::placeCastle && !engine.getValidCastlePositions().empty())
        c.startTask(c.handleSetupTap(engine.getValidCastlePositions().front()), "scene.setup");
    } else if (!c.localResponseOffers().empty()) {
      c.passResponse();
    } else if (c.isWaitingOnLocalStandby()) {
      c.endStandby();
    }
  }

  // The result as an online match ends it: the server's game over, and 2 s later the rating the
  // account service holds and its change (one match between two new accounts: 16 either way).
  void showRatedResult(SceneContext& scene, UnifiedGameController& client) {
    // Both outcomes are told from the client's seat: the winner is the local player or the
    // opponent, and the reason names the losing side.
    const bool won = _moment == NetMoment::wonWithRating;
    const GameState& match = *client.gameManager->gameState;
    const Player winner = won ? client.localPlayer() : opponentOf(client.localPlayer());
    client.winnerPlayer = winner;
    client.winnerName = match.getPlayerState(winner).name;
    client.gameOverReason = match.getPlayerState(opponentOf(winner)).name + "'s Champion was defeated!";
    // Listeners are told twice, as in a real match: first of the result without a rating, then of
    // the rating once the delay has passed. The numbers start from 1000, so a win gives 1016 and a
    // loss 984.
    client.notifyListeners();
    settle(scene, NetworkedMatch::kEloFetchDelayMs);
    client.newElo = won ? 1016 : 984;
    client.eloChange = won ? 16 : -16;
    client.notifyListeners();
    settle(scene, 300);
    // The banner lies over the whole match by design.
    for (QWidget* banner : findChildren<QWidget*>(QStringLiteral("gameResultBanner"))) markAsOverlay(banner);
  }

  // The panel beside the match at the two small sizes: narrow (130 by 560) and short (200 by 380).
  void addPanelSizes(UnifiedGameController& client) {
    auto* column = new QHBoxLayout;
    column->setSpacing(12);
    auto* narrow = new NetworkedSidePanel(
        client, _context.frames, [] {}, this);
    narrow->setObjectName(QStringLiteral("narrowPanel"));
    narrow->setFixedSize(130, 560);
    auto* low = new NetworkedSidePanel(
        client, _context.frames, [] {}, this);
    low->setObjectName(QStringLiteral("shortPanel"));
    low->setFixedSize(200, 380);
    column->addWidget(narrow, 0, Qt::AlignTop);
    column->addWidget(low, 0, Qt::AlignTop);
    // The cast relies on the constructor having installed a QHBoxLayout. The screen has stretch 1
    // in that row and gives up the width the panels need.
    static_cast<QHBoxLayout*>(layout())->addLayout(column);
    // The page was laid out before these panels were added, so the layout is run again by hand to
    // place them before they refresh.
    layout()->activate();
    narrow->refresh();
    low->refresh();
  }

  void settle(SceneContext& scene, std::int64_t ms) {
    // Time moves in steps of 50 ms with Qt's events handled after each, so that widgets keep up
    // with the timers. A length that is no multiple of 50 is rounded up: 120 would run 150.
    for (std::int64_t passed = 0; passed < ms; passed += 50) {
      scene.scheduler.advanceBy(50);
      QApplication::processEvents();
    }
  }

  ScreenContext _context;
  NetMoment _moment;
  MemoryWebSocketNetwork _network;
  MemoryHttpClient _http;
  MemorySecureStorage _secrets;
  MemoryPreferences _preferences;
  AuthService _accounts;
  std::vector<CardRef> _pool;
  std::unique_ptr<WebSocketServer> _silent;
  std::shared_ptr<WebSocket> _silentPeer;
  // Engaged only between a real host's setup and the end of the scene; the constructor moves the
  // contents out, but the optional itself stays set.
  std::optional<NetworkedMatchInputs> _hostInputs;
  std::optional<NetworkedMatchSources> _sources;
  std::unique_ptr<NetworkedMatch> _host;
  MultiplayerGameScreen* _screen = nullptr;
};

// The factory captures just the moment, so each call builds both ends of the match anew. All these
// scenes share the time of 3000 ms.
Scene netScene(std::string name, NetMoment moment) {
  return Scene{std::move(name),
               [moment](SceneContext& scene) -> std::unique_ptr<QWidget> {
                 return std::make_unique<NetworkedMatchScene>(scene, moment);
               },
               3000};
}

}  // namespace

std::vector<Scene> networkedMatchScenes() {
  std::vector<Scene> scenes;
  scenes.push_back(netScene("networked_match_loading", NetMoment::loading));
  scenes.push_back(netScene("networked_match_error", NetMoment::error));
  scenes.push_back(netScene("networked_match_my_turn", NetMoment::myTurn));
  scenes.push_back(netScene("networked_match_waiting", NetMoment::waiting));
  scenes.push_back(netScene("networked_match_battle_unit", NetMoment::battleUnit));
  scenes.push_back(netScene("networked_panel_narrow_short", NetMoment::panelSizes));
  scenes.push_back(netScene("networked_match_opponent_left", NetMoment::opponentLeft));
  scenes.push_back(netScene("networked_match_split", NetMoment::split));
  scenes.push_back(netScene("networked_match_link_lost", NetMoment::linkLost));
  scenes.push_back(netScene("networked_match_opponent_away", NetMoment::opponentAway));
  scenes.push_back(netScene("networked_match_error_bar", NetMoment::errorBar));
  scenes.push_back(netScene("networked_match_won_rating", NetMoment::wonWithRating));
  scenes.push_back(netScene("networked_match_lost_rating", NetMoment::lostWithRating));
  return scenes;
}

}  // namespace zv::screenshots
