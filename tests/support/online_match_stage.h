#pragma once

#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/platform/http_client.h"
#include "core/platform/memory_udp.h"
#include "core/platform/memory_web_socket.h"
#include "core/platform/network_interfaces.h"
#include "core/platform/preferences.h"
#include "core/platform/secure_storage.h"
#include "navigation/app_navigator.h"
#include "navigation/route_table.h"
#include "navigation/screen_context.h"
#include "online/network_sources.h"
#include "screens/online/lobby_browser_screen.h"
#include "screens/online/lobby_host_screen.h"
#include "screens/online/matchmaking_screen.h"
#include "screens/online/multiplayer_game_screen.h"
#include "screens/online/online_mode_screen.h"
#include "services/auth_service.h"
#include "services/localization.h"
#include "widgets/frame_ticker.h"

namespace zv::test {

// One player's way from the hub into an online match, over the given HTTP and WebSocket ports: an
// account service with in-memory secrets and preferences, the hub (the game's own or a stand-in) on
// "/online-mode" over a stand-in main menu, the matchmaking, lobby host and lobby browser screens on their routes, and
// a stand-in match screen that keeps what it was handed.
class OnlineMatchStage {
 public:
  OnlineMatchStage(Scheduler& scheduler, FrameTicker& frames, UISettings& settings, HttpClient& http,
                   WebSocketClient& webSockets, std::string baseUrl, std::uint64_t seed = 29)
      : udp(scheduler),
        memorySockets(scheduler),
        accounts(http, secrets, std::move(baseUrl), &preferences),
        network{.http = http,
                .secureStorage = secrets,
                .webSockets = webSockets,
                .webSocketServers = memorySockets,
                .udp = udp,
                .interfaces = interfaces,
                .accounts = accounts},
        context{scheduler, frames, settings, texts, fixedRandom(seed), &network} {
    routes.add("/main-menu", [] {
      auto page = std::make_unique<QWidget>();
      page->setObjectName(QStringLiteral("/main-menu"));
      return page;
    });
    routes.addWithArgument<MatchmakingArguments>(
        std::string(MatchmakingScreen::kRoute), [this](std::optional<MatchmakingArguments> given) {
          auto screen = std::make_unique<MatchmakingScreen>(context, network, given.value_or(MatchmakingArguments{}));
          if (matchmakingOpened) matchmakingOpened(*screen);
          return screen;
        });
    LobbyHostScreen::registerRoute(routes, context, network);
    LobbyBrowserScreen::registerRoute(routes, context, network);
  }
  OnlineMatchStage(const OnlineMatchStage&) = delete;  // the routes point at it
  OnlineMatchStage& operator=(const OnlineMatchStage&) = delete;
  ~OnlineMatchStage() { navigator.reset(); }

  // A stand-in hub on "/online-mode".
  void standInHub() {
    routes.add("/online-mode", [] {
      auto page = std::make_unique<QWidget>();
      page->setObjectName(QStringLiteral("/online-mode"));
      return page;
    });
  }
  // The game's own hub on "/online-mode".
  void realHub() { OnlineModeScreen::registerRoute(routes, context, network); }

  // The match screen's stand-in, keeping the handed inputs in `handed`.
  void keepMatchInputs() {
    routes.addWithArgument<std::shared_ptr<NetworkedMatchInputs>>(
        std::string(MultiplayerGameScreen::kRoute), [this](std::optional<std::shared_ptr<NetworkedMatchInputs>> given) {
          if (given && *given) handed = *given;
          auto page = std::make_unique<QWidget>();
          page->setObjectName(QStringLiteral("/multiplayer-game"));
          return page;
        });
  }

  // The hub pushed over the menu in a window of `size`; a window never shown paints nothing, which
  // keeps long played matches quick.
  void openHub(QSize size = {1280, 800}, bool shown = true) {
    navigator = std::make_unique<AppNavigator>(routes, context.frames);
    navigator->resize(size);
    if (shown) navigator->show();
    navigator->openFirst("/main-menu");
    navigator->push("/online-mode");
  }
  // `route` pushed with `argument` over the hub.
  void open(std::string_view route, RouteArgument argument, QSize size = {1280, 800}) {
    openHub(size);
    navigator->push(route, std::move(argument));
  }
  template <typename Screen>
  Screen* current() const {
    return navigator ? dynamic_cast<Screen*>(navigator->currentPage()) : nullptr;
  }
  std::string currentRoute() const {
    const std::vector<std::string> names = navigator->routeNames();
    return names.empty() ? std::string() : names.back();
  }

  Localization texts;
  MemorySecureStorage secrets;
  MemoryPreferences preferences;
  MemoryUdpNetwork udp;
  MemoryNetworkInterfaces interfaces;
  MemoryWebSocketNetwork memorySockets;
  AuthService accounts;
  NetworkSources network;
  ScreenContext context;
  RouteTable routes;
  std::unique_ptr<AppNavigator> navigator;
  std::shared_ptr<NetworkedMatchInputs> handed;
  // Told of each matchmaking screen as it opens, before any answer reached it.
  std::function<void(MatchmakingScreen&)> matchmakingOpened;
};

}  // namespace zv::test
