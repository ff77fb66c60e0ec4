/*
 * Builds nine scenes of the LAN hub, host and join screens on a network that lives in memory. A
 * scene name is paired with a LanMoment, from which the scene's factory makes a LanScene. The
 * constructor prepares addresses, ports and decks and then creates one screen; onLaidOut brings
 * that screen to its moment by setting fields, opening a socket or injecting datagrams. Both work
 * on the scene's scheduler, so what was started moves on when settle() advances that clock.
 */
#include "lan_sheets.h"

#include <QApplication>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLineEdit>

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/platform/memory_http_client.h"
#include "core/platform/memory_udp.h"
#include "core/platform/memory_web_socket.h"
#include "core/platform/network_interfaces.h"
#include "core/platform/preferences.h"
#include "core/platform/secure_storage.h"
#include "game/network/setup_messages.h"
#include "navigation/screen_context.h"
#include "online/network_sources.h"
#include "screens/online/lan_host_screen.h"
#include "screens/online/lan_join_screen.h"
#include "screens/online/lan_mode_screen.h"
#include "screens/online/lan_views.h"
#include "services/auth_service.h"

namespace zv::screenshots {

namespace {

constexpr std::uint64_t kLanSceneSeed = 57;
// The injected announcements must go to the same port that _sources hands to the join screen, or
// they would not reach it.
constexpr std::uint16_t kLanSceneDiscoveryPort = 41234;
constexpr int kLanNarrowHubWidth = 480;

// The hub and host values have their own cases in the LanScene constructor; the join values share
// its default branch, so a value added without a case would get the join screen.
enum class LanMoment {
  hub,
  hubStacked,
  hostWaiting,
  hostLoopback,
  hostConnected,
  hostError,
  joinEmpty,
  joinGames,
  joinError
};

Json lanSceneDeck(std::int64_t id, const char* name, std::int64_t total) {
  Json row = Json::object();
  row["deck_id"] = id;
  row["deck_name"] = name;
  row["total_cards"] = total;
  return row;
}

// One LAN screen on the in-memory network of its own, with a machine of two addresses (of none
// but loopback for the host on loopback).
class LanScene final : public QWidget, public SceneActor {
 public:
  LanScene(SceneContext& scene, LanMoment moment)
      : _moment(moment),
        _http(scene.scheduler),
        _webSockets(scene.scheduler),
        _udp(scene.scheduler, "192.168.1.20"),
        _context{scene.scheduler, scene.frames, scene.settings, shippedTexts(), fixedRandom(kLanSceneSeed)} {
    setObjectName(QStringLiteral("lanScene"));
    resize(scene.size);
    lan_views::paintGround(*this);
    // Set before the screen is built, because the screen is given _sources, with these interfaces
    // in it, in its constructor.
    _interfaces.interfaces = {NetworkInterfaceInfo{.name = "eth0", .addresses = {{.ip = "192.168.1.20"}}},
                              NetworkInterfaceInfo{.name = "wlan0", .addresses = {{.ip = "10.0.0.7"}}}};
    if (moment == LanMoment::hostLoopback) {
      _interfaces.interfaces = {NetworkInterfaceInfo{
          .name = "lo", .isLoopback = true, .addresses = {{.ip = "127.0.0.1", .isLoopback = true}}}};
    }
    _sources.lanDiscoveryPort = kLanSceneDiscoveryPort;
    _context.network = &_sources;
    // Takes port 41235 before the host screen exists, so that the screen's own attempt to listen
    // there fails. The member keeps this server for the life of the scene.
    if (moment == LanMoment::hostError) _squatter = _webSockets.listen("0.0.0.0", 41235, 1024, {});

    LanModeSources decks;
    // Neither coroutine lambda captures anything, so a task still running after its closure is
    // gone refers to nothing in it.
    decks.decks = []() -> Task<std::vector<Json>> {
      co_return std::vector<Json>{lanSceneDeck(3, "Ember Rush Aggro", 59), lanSceneDeck(7, "Tide Wall Control", 60),
                                  lanSceneDeck(8, "Forest Swarm", 72)};
    };
    decks.deck = [](std::int64_t id) -> Task<std::optional<SavedDeck>> {
      SavedDeck deck;
      deck.deckId = id;
      co_return deck;
    };
    LanPlayerChoice choice;
    choice.playerName = "Ann";
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    switch (moment) {
      case LanMoment::hub:
      case LanMoment::hubStacked: {
        _hub = new LanModeScreen(_context, _sources, decks, this);
        if (moment == LanMoment::hubStacked) {
          _hub->setFixedWidth(kLanNarrowHubWidth);
          row->addStretch(1);
          row->addWidget(_hub);
          row->addStretch(1);
        } else {
          row->addWidget(_hub);
        }
        break;
      }
      case LanMoment::hostWaiting:
      case LanMoment::hostLoopback:
      case LanMoment::hostConnected:
      case LanMoment::hostError:
        _host = new LanHostScreen(_context, _sources, choice, this);
        row->addWidget(_host);
        break;
      default:
        choice.playerName = "Bob";
        _join = new LanJoinScreen(_context, _sources, choice, this);
        row->addWidget(_join);
        break;
    }
  }

  void onLaidOut(SceneContext& scene) override {
    settle(scene, 200);
    if (_hub != nullptr) {
      _hub->nameField()->setText(QStringLiteral("Ann"));
      _hub->state().chooseSavedDeck();
      settle(scene, 50);
      if (_moment == LanMoment::hub) {
        Q_EMIT _hub->deckList()->activated(0);
        _hub->state().chooseSide(PlayerSide::sun);
      }
    }
    if (_moment == LanMoment::hostConnected) {
      auto opened = _webSockets.connect("ws://127.0.0.1:41235", 1 << 20);
      settle(scene, 50);
      // The connect is a task, so its value may be read only once it has finished without an
      // error; otherwise the picture shows the host with no guest.
      if (opened.isCompleted() && !opened.hasError()) {
        _player = opened.value();
        _player->sendText(JoinRequest({.playerName = "Bob", .version = "0.1.0"}).encode());
      }
      // Shown while the join is new, before the match takes over.
      scene.scheduler.runMicrotasks();
      QApplication::processEvents();
      return;
    }
    if (_moment == LanMoment::joinGames) {
      // The two games differ in host name, room id and sender address, and both announce port
      // 41235 for the match itself.
      _udp.inject(kLanSceneDiscoveryPort, announcement("Ann", "k3m9qz"), "192.168.1.31");
      _udp.inject(kLanSceneDiscoveryPort, announcement("Cyrus the Wanderer", "p0w8x2"), "192.168.1.47");
    }
    if (_moment == LanMoment::joinError) {
      _join->addressField()->setText(QStringLiteral("192.168.1.50"));
      // No server listens on this scene's network in the join moments, so the connection cannot
      // succeed. The address is passed here directly; the field's text is set for the picture.
      _join->state().connectManual("192.168.1.50");
    }
    settle(scene, 200);
  }

 private:
  static std::string announcement(const std::string& name, const std::string& room) {
    return LanAnnounce(
               {.hostName = name, .port = 41235, .version = "0.1.0", .playerCount = 1, .maxPlayers = 2, .roomId = room})
        .encode();
  }
  static void settle(SceneContext& scene, std::int64_t ms) {
    // Time passes in steps of 25 ms with Qt's events handled after each, so timers and widget
    // updates alternate: 200 ms takes eight steps. Other lengths round up, 60 to 75, and zero does
    // nothing.
    for (std::int64_t passed = 0; passed < ms; passed += 25) {
      scene.scheduler.advanceBy(25);
      QApplication::processEvents();
    }
  }

  LanMoment _moment;
  MemoryHttpClient _http;
  MemorySecureStorage _secrets;
  MemoryPreferences _preferences;
  // Built from _http, _secrets and _preferences, which therefore have to be declared above it.
  AuthService _accounts{_http, _secrets, "http://accounts.test:5000", &_preferences};
  MemoryWebSocketNetwork _webSockets;
  MemoryUdpNetwork _udp;
  MemoryNetworkInterfaces _interfaces;
  // One in-memory network is both the client and the server side, which lets the guest of
  // hostConnected reach the host screen's server.
  NetworkSources _sources{.http = _http,
                          .secureStorage = _secrets,
                          .webSockets = _webSockets,
                          .webSocketServers = _webSockets,
                          .udp = _udp,
                          .interfaces = _interfaces,
                          .accounts = _accounts};
  ScreenContext _context;
  std::unique_ptr<WebSocketServer> _squatter;
  std::shared_ptr<WebSocket> _player;
  LanModeScreen* _hub = nullptr;
  LanHostScreen* _host = nullptr;
  LanJoinScreen* _join = nullptr;
};

Scene lanScene(std::string name, LanMoment moment) {
  // The factory makes a new LanScene at each call, so one scene can be rendered at several sizes
  // without carrying widget state over.
  return Scene{
      std::move(name),
      [moment](SceneContext& scene) -> std::unique_ptr<QWidget> { return std::make_unique<LanScene>(scene, moment); },
      1000};
}

}  // namespace

std::vector<Scene> lanScenes() {
  std::vector<Scene> scenes;
  scenes.push_back(lanScene("lan_hub", LanMoment::hub));
  scenes.push_back(lanScene("lan_hub_stacked", LanMoment::hubStacked));
  scenes.push_back(lanScene("lan_host_waiting", LanMoment::hostWaiting));
  scenes.push_back(lanScene("lan_host_loopback", LanMoment::hostLoopback));
  scenes.push_back(lanScene("lan_host_connected", LanMoment::hostConnected));
  scenes.push_back(lanScene("lan_host_error", LanMoment::hostError));
  scenes.push_back(lanScene("lan_join_empty", LanMoment::joinEmpty));
  scenes.push_back(lanScene("lan_join_games", LanMoment::joinGames));
  scenes.push_back(lanScene("lan_join_error", LanMoment::joinError));
  return scenes;
}

}  // namespace zv::screenshots
