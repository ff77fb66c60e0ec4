/*
 * Builds pictures of the ways into an online match: the matchmaking queue, hosting a lobby and
 * browsing lobbies. Each scene owns a world with a signed-in player, scripted account answers and
 * a small game server on the in-memory network. Its setup scripts the requests, builds the screen,
 * says how long to run and may act on the screen. The time on the scene's scheduler therefore
 * selects the state seen in the picture, since answers, sockets and screens all move with it.
 */
#include "online_match_sheets.h"

#include "sheets_storage.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/async/subscription.h"
#include "core/async/wait.h"
#include "core/platform/environment.h"
#include "core/platform/memory_http_client.h"
#include "core/platform/memory_udp.h"
#include "core/platform/memory_web_socket.h"
#include "core/platform/network_interfaces.h"
#include "core/platform/preferences.h"
#include "core/platform/secure_storage.h"
#include "core/platform/web_socket_server.h"
#include "data/database_helper.h"
#include "game/network/game_message.h"
#include "game/network/setup_messages.h"
#include "navigation/screen_context.h"
#include "online/network_sources.h"
#include "screens/online/lobby_browser_screen.h"
#include "screens/online/lobby_host_screen.h"
#include "screens/online/matchmaking_screen.h"
#include "services/auth_service.h"
#include "widgets/snack_bar.h"

namespace zv::screenshots {

namespace {

constexpr std::string_view kMatchSheetsBase = "http://accounts.review:5000";
// The world's game server listens on this port. A scripted match that names another port finds
// nobody there, which the out-of-reach picture relies on.
constexpr std::uint16_t kMatchSheetsGamePort = 5001;
constexpr std::int64_t kMatchSheetsStartMs = 300;

// Two calls per round, because a plain call can leave deleteLater objects waiting; further rounds
// pick up events posted while handling the earlier ones.
void settleMatchSheets() {
  for (int round = 0; round < 4; ++round) {
    QCoreApplication::sendPostedEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
}

// Joins the two parts as they are, so the path must begin with a slash.
std::string matchSheetsUrl(std::string_view path) { return std::string(kMatchSheetsBase) + std::string(path); }

// A lobby list of `count` lobbies, opened some minutes apart before the scene's clock began.
std::string matchSheetsLobbies(int count) {
  // Each table has four entries, so count must lie between 0 and 4; a larger one would read past
  // their ends. The texts go into the JSON unescaped and must hold no quotes or backslashes. The
  // third name is long enough to be cut, and the empty fourth one brings out the substitute title.
  static const char* const hosts[] = {"Aurelia", "Brannoc", "Cassia_the_Long_Named_Wanderer", "Dain"};
  static const char* const names[] = {"Aurelia's Game", "Friday night duel",
                                      "A lobby whose name is far too long to fit on one line of its card", ""};
  // Counted back from the new year's midnight, these are 40 seconds, 9 minutes, 2 hours 50 minutes
  // and 2 days 1 hour old, so the cards show ages in different units.
  static const char* const stamps[] = {"2025-12-31T23:59:20Z", "2025-12-31T23:51:00Z", "2025-12-31T21:10:00Z",
                                       "2025-12-29T23:00:00Z"};
  static const int elos[] = {1264, 1000, 1532, 987};
  std::string out = "[";
  // The comma goes before every entry but the first: a count of 2 gives [{l-0},{l-1}] in outline,
  // and a count of 0 gives [].
  for (int i = 0; i < count; ++i) {
    if (i > 0) out += ",";
    out += R"({"lobbyId":"l-)" + std::to_string(i) + R"(","hostUsername":")" + hosts[i] + R"(","hostElo":)" +
           std::to_string(elos[i]) + R"(,"lobbyName":")" + names[i] + R"(","createdAt":")" + stamps[i] + R"("})";
  }
  return out + "]";
}

// What a picture of the ways into a match stands on: a database of its own, an account service over
// scripted answers with a signed-in player, and a game server on the memory network that seats
// whoever asks.
class MatchSheetsWorld : SheetsStorage {
 public:
  // The login is stored and the profile scripted before the account service is initialised, so the
  // screens start with a player already signed in. That initialisation runs on the scene's
  // scheduler, because the HTTP client delivers its answers there. The connection callback keeps a
  // pointer to this world, so the world must stay where it was built.
  explicit MatchSheetsWorld(VirtualScheduler& scheduler)
      : http(scheduler),
        udp(scheduler),
        sockets(scheduler),
        accounts(http, secrets, std::string(kMatchSheetsBase), _preferences.get()),
        network{.http = http,
                .secureStorage = secrets,
                .webSockets = sockets,
                .webSocketServers = sockets,
                .udp = udp,
                .interfaces = interfaces,
                .accounts = accounts} {
    (void)secrets.write(std::string(AuthService::kTokenKey), "tok");
    (void)secrets.write(std::string(AuthService::kUserIdKey), "u-1");
    _preferences->setString(AuthService::kUsernameKey, "Aurelia");
    http.replyAlways(HttpMethod::get, matchSheetsUrl("/api/auth/profile"),
                     {200, R"({"userId":"u-1","username":"Aurelia","currentElo":1264})"});
    runToCompletion(scheduler, accounts.initialize());
    _game = sockets.listen("127.0.0.1", kMatchSheetsGamePort, 1 << 20,
                           {.onConnection = [this](std::shared_ptr<WebSocket> link) { _seat(std::move(link)); }});
  }
  // Left to themselves, members go in reverse order, taking _listeners and _links before the
  // server whose callback writes to both. Here the links are released first and then the server,
  // while the lists still exist.
  ~MatchSheetsWorld() {
    _links.clear();
    _game.reset();
  }

  // Scripts a single answer, which arrives delayMs of scene time after the request; replyAlways
  // below keeps answering.
  void reply(HttpMethod method, std::string_view path, int status, std::string body, std::int64_t delayMs = 0) {
    http.reply(method, matchSheetsUrl(path), {status, std::move(body)}, delayMs);
  }
  void replyAlways(HttpMethod method, std::string_view path, int status, std::string body) {
    http.replyAlways(method, matchSheetsUrl(path), {status, std::move(body)});
  }

  // One saved deck, for a join to upload.
  void saveDeck() {
    DeckSaveRequest request;
    request.deckName = "Ember Vanguard";
    request.kingCardId = "hero_king_hearts";
    request.castleCardId = "castle_queen_clubs";
    request.relicCardIds = "relic_merchants_ledger";
    request.cardCounts["unit_footman"] = 60;
    runToCompletion(_storage, DatabaseHelper::instance().saveDeck(std::move(request)));
  }
  // The saved decks as the hub lists them.
  std::shared_ptr<const std::vector<HubDeck>> hubDecks() {
    std::vector<HubDeck> decks;
    for (Json row : runToCompletion(_storage, DatabaseHelper::instance().getAllDecks()))
      decks.push_back(HubDeck{std::move(row)});
    return std::make_shared<const std::vector<HubDeck>>(std::move(decks));
  }

  MemoryHttpClient http;
  MemorySecureStorage secrets;
  MemoryUdpNetwork udp;
  MemoryNetworkInterfaces interfaces;
  MemoryWebSocketNetwork sockets;

 private:
  // Keeps the new link and answers its join request with seat 1 in room-1, whatever the request
  // holds. Frames that do not decode, or that decode to another message, are ignored.
  void _seat(std::shared_ptr<WebSocket> link) {
    // Taken before the move below empties link. The listener captures the plain pointer because
    // _links already keeps the socket alive, while a shared pointer in the socket's own listener
    // could keep it alive for good.
    WebSocket* raw = link.get();
    _links.push_back(std::move(link));
    _listeners.push_back(raw->listen({.onFrame = [raw](const WebSocketFrame& frame) {
      const MessagePtr message = GameMessage::decode(frame.payload);
      if (message && message->as<JoinRequest>() != nullptr)
        raw->sendText(JoinAccepted({.playerNumber = 1, .roomId = "room-1"}).encode());
    }}));
  }

  // Used for database tasks, so saving and listing decks does not advance the scene's clock.
  VirtualScheduler _storage;
  std::unique_ptr<WebSocketServer> _game;
  std::vector<std::shared_ptr<WebSocket>> _links;
  // The subscriptions are kept for as long as the world lives, since dropping one would end its
  // listening.
  std::vector<Subscription> _listeners;

 public:
  AuthService accounts;
  NetworkSources network;
};

// build must be set, as the scene calls it without a check and an empty std::function throws when
// called. prepare and act may be left empty.
struct MatchSheetsSetup {
  std::function<void(MatchSheetsWorld&)> prepare{};
  std::function<QWidget*(ScreenContext&, MatchSheetsWorld&)> build{};
  // How long the scene runs on its clock before the picture.
  std::int64_t runMs = kMatchSheetsStartMs;
  // Runs after runMs has passed and is followed by another 300 ms, so a scene with an action lasts
  // longer than runMs.
  std::function<void(QWidget&)> act{};
};

class MatchSheetsScene final : public SheetPage, public SceneActor {
 public:
  MatchSheetsScene(SceneContext& scene, const QString& title, const QString& subtitle, MatchSheetsSetup setup)
      : SheetPage(title, subtitle, scene.size),
        _world(scene.scheduler),
        _context{scene.scheduler, scene.frames, scene.settings, shippedTexts(), fixedRandom(31), &_world.network},
        _setup(std::move(setup)) {
    // The preparation comes first because build may already read what it left behind, such as the
    // saved decks.
    if (_setup.prepare) _setup.prepare(_world);
    _screen = _setup.build(_context, _world);
    body()->addWidget(_screen, 1);
  }

  void onLaidOut(SceneContext& scene) override {
    scene.scheduler.advanceBy(_setup.runMs);
    settleMatchSheets();
    // The extra time is spent only when there is an action, so the other scenes stop exactly at
    // their runMs.
    if (_setup.act) {
      _setup.act(*_screen);
      scene.scheduler.advanceBy(kMatchSheetsStartMs);
      settleMatchSheets();
    }
    for (auto* bar : window()->findChildren<SnackBar*>()) markAsOverlay(bar);
  }

 private:
  MatchSheetsWorld _world;
  ScreenContext _context;
  MatchSheetsSetup _setup;
  QWidget* _screen = nullptr;
};

// The setup is captured by value and copied again for each build, which leaves the scene's own
// copy unchanged.
Scene matchScene(std::string name, QString title, QString subtitle, MatchSheetsSetup setup) {
  return Scene{std::move(name),
               [title = std::move(title), subtitle = std::move(subtitle),
                setup = std::move(setup)](SceneContext& scene) -> std::unique_ptr<QWidget> {
                 return std::make_unique<MatchSheetsScene>(scene, title, subtitle, setup);
               },
               0};
}

QWidget* matchmakingFor(ScreenContext& context, MatchSheetsWorld& world) {
  return new MatchmakingScreen(context, world.network, MatchmakingArguments{"d-1", 1, std::nullopt});
}

// Only the joining scene saves a deck; the other browser scenes pass an empty list.
QWidget* browserFor(ScreenContext& context, MatchSheetsWorld& world) {
  return new LobbyBrowserScreen(context, world.network, LobbyBrowserArguments{world.hubDecks(), 0});
}

}  // namespace

std::vector<Scene> onlineMatchScenes() {
  std::vector<Scene> scenes;
  scenes.push_back(matchScene(
      "online_matchmaking_searching", QStringLiteral("Finding Match: searching"),
      QStringLiteral("In the queue for 7 s: the pulsing magnifier, the seconds, the rating range and Cancel."),
      {[](MatchSheetsWorld& world) {
         // Every poll gets the same searching answer, so the queue never ends. The run of 7100 ms
         // ends just past the seventh second, which puts the count at 7 and away from the moment
         // it changes.
         world.replyAlways(HttpMethod::del, "/api/matchmaking/queue", 200, "{}");
         world.replyAlways(HttpMethod::post, "/api/matchmaking/queue", 200, "{}");
         world.replyAlways(HttpMethod::get, "/api/matchmaking/status", 200,
                           R"({"status":"searching","currentEloRange":200})");
       },
       matchmakingFor, 7100}));
  scenes.push_back(matchScene(
      "online_matchmaking_error", QStringLiteral("Finding Match: the game server is out of reach"),
      QStringLiteral("A match was found but its game server did not answer: the failure in red and Retry."),
      {[](MatchSheetsWorld& world) {
         // The match is found by a single scripted poll, but its address names port 5999 while the
         // world listens on 5001. The run of 2400 ms leaves time for the poll and the failed
         // connection.
         world.replyAlways(HttpMethod::del, "/api/matchmaking/queue", 200, "{}");
         world.replyAlways(HttpMethod::post, "/api/matchmaking/queue", 200, "{}");
         world.reply(
             HttpMethod::get, "/api/matchmaking/status", 200,
             R"({"status":"matched","match":{"matchId":"m","gameToken":"g","gameServerUrl":"ws://127.0.0.1:5999","roomId":"r","playerNumber":1,"opponentUsername":"Brannoc"}})");
       },
       matchmakingFor, 2400}));
  scenes.push_back(matchScene(
      "online_lobby_host_waiting", QStringLiteral("Hosting Game: waiting"),
      QStringLiteral("The lobby made and its seat taken: the broadcast icon, the name, the status and Cancel."),
      {[](MatchSheetsWorld& world) {
         // Unlike in the picture above, the address names the port the world listens on, so the
         // join is accepted there. The lobby itself keeps reporting that it is waiting, so no
         // opponent ever appears.
         world.reply(
             HttpMethod::post, "/api/lobbies", 200,
             R"({"lobbyId":"l-1","roomId":"room-1","gameToken":"g","gameServerUrl":"ws://127.0.0.1:5001","playerNumber":1})");
         world.replyAlways(HttpMethod::get, "/api/lobbies/l-1", 200, R"({"lobbyId":"l-1","status":"waiting"})");
       },
       [](ScreenContext& context, MatchSheetsWorld& world) -> QWidget* {
         return new LobbyHostScreen(context, world.network,
                                    LobbyHostArguments{"d-1", 1, std::nullopt, "Aurelia's Game"});
       }}));
  scenes.push_back(matchScene(
      "online_lobby_browser_list", QStringLiteral("Browse Lobbies: four open lobbies"),
      QStringLiteral("Each card: the host's initial, the name (cut, or Game Lobby), host, ELO badge, age, Join."),
      {[](MatchSheetsWorld& world) { world.replyAlways(HttpMethod::get, "/api/lobbies", 200, matchSheetsLobbies(4)); },
       browserFor}));
  scenes.push_back(matchScene(
      "online_lobby_browser_empty", QStringLiteral("Browse Lobbies: nobody hosts"),
      QStringLiteral("The empty state with its outlined Refresh."),
      {[](MatchSheetsWorld& world) { world.replyAlways(HttpMethod::get, "/api/lobbies", 200, "[]"); }, browserFor}));
  scenes.push_back(matchScene("online_lobby_browser_joining", QStringLiteral("Browse Lobbies: joining"),
                              QStringLiteral("Join pressed: the overlay's spinner and text while the deck uploads."),
                              {[](MatchSheetsWorld& world) {
                                 // The answer for the decks is due 60 s after the request, while
                                 // the scene runs for 300 ms, presses Join and runs for 300 ms
                                 // more. The picture is therefore taken with the upload still
                                 // unfinished.
                                 world.replyAlways(HttpMethod::get, "/api/lobbies", 200, matchSheetsLobbies(2));
                                 world.saveDeck();
                                 // The upload is still on its way when the picture is taken.
                                 world.reply(HttpMethod::get, "/api/decks", 200, "[]", 60'000);
                               },
                               browserFor, kMatchSheetsStartMs,
                               [](QWidget& screen) { static_cast<LobbyBrowserScreen&>(screen).joinLobby(0); }}));
  return scenes;
}

}  // namespace zv::screenshots
