#pragma once

#include <QCoreApplication>
#include <QEvent>
#include <QTest>
#include <QWidget>

#include <any>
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
#include "screens/online/online_mode_screen.h"
#include "services/auth_service.h"
#include "services/localization.h"
#include "widgets/frame_ticker.h"

namespace zv::test {

// The online hub as the game opens it, over the given HTTP and WebSocket ports: an account service
// with in-memory secrets and preferences, the hub on "/online-mode" over a stand-in main menu, and
// stand-ins on the routes the hub's actions open, each keeping the argument it was opened with.
class OnlineHubStage {
 public:
  OnlineHubStage(Scheduler& scheduler, FrameTicker& frames, UISettings& settings, HttpClient& http,
                 WebSocketClient& webSockets, std::string baseUrl)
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
        context{scheduler, frames, settings, texts, fixedRandom(23), &network} {
    routes.add("/main-menu", [] {
      auto page = std::make_unique<QWidget>();
      page->setObjectName(QStringLiteral("/main-menu"));
      return page;
    });
    keep<MatchmakingArguments>(OnlineModeScreen::kMatchmakingRoute, matchmaking);
    keep<LobbyHostArguments>(OnlineModeScreen::kLobbyHostRoute, lobbyHost);
    keep<LobbyBrowserArguments>(OnlineModeScreen::kLobbyBrowserRoute, lobbyBrowser);
    OnlineModeScreen::registerRoute(routes, context, network);
  }
  OnlineHubStage(const OnlineHubStage&) = delete;  // the routes point at it
  OnlineHubStage& operator=(const OnlineHubStage&) = delete;
  ~OnlineHubStage() { navigator.reset(); }

  // The hub pushed over the menu in a window of `size`.
  OnlineModeScreen& open(QSize size = {1280, 800}) {
    navigator = std::make_unique<AppNavigator>(routes, context.frames);
    navigator->resize(size);
    navigator->show();
    navigator->openFirst("/main-menu");
    navigator->push(OnlineModeScreen::kRoute);
    return hub();
  }
  OnlineModeScreen& hub() const {
    for (QWidget* page : navigator->findChildren<OnlineModeScreen*>()) return *static_cast<OnlineModeScreen*>(page);
    throw std::runtime_error("no online hub");
  }
  std::string currentRoute() const {
    const std::vector<std::string> names = navigator->routeNames();
    return names.empty() ? std::string() : names.back();
  }

  // What the stand-ins of the actions' screens were opened with.
  std::optional<MatchmakingArguments> matchmaking;
  std::optional<LobbyHostArguments> lobbyHost;
  std::optional<LobbyBrowserArguments> lobbyBrowser;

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

 private:
  template <typename Argument>
  void keep(std::string_view name, std::optional<Argument>& into) {
    routes.addWithArgument<Argument>(std::string(name), [name, &into](std::optional<Argument> given) {
      into = std::move(given);
      auto page = std::make_unique<QWidget>();
      page->setObjectName(QString::fromUtf8(name.data(), static_cast<int>(name.size())));
      return page;
    });
  }
};

// Lets posted events and deferred deletions happen.
inline void settleHubEvents() {
  for (int round = 0; round < 4; ++round) {
    QCoreApplication::sendPostedEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
}

}  // namespace zv::test
