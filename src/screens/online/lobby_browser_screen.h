#pragma once

#include <QString>
#include <QWidget>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/async/scheduler.h"
#include "core/async/task.h"
#include "core/async/task_scope.h"
#include "online/online_hub_rules.h"
#include "services/lobby_service.h"

class QLabel;
class QStackedWidget;
class QVBoxLayout;

namespace zv {

class DatabaseHelper;
class FullscreenAware;
class HostPanelButton;
class OnlineIconButton;
class OnlineTitleBar;
class RouteTable;
class SnackBar;
struct NetworkSources;
struct ScreenContext;

namespace lobby_browser_views {
class LobbyCard;
}  // namespace lobby_browser_views

// "Browse Lobbies": the open lobbies of the online service, fetched at once and every 5 s, each
// with its host, rating and age and a Join. Joining uploads the deck chosen in the hub, takes the
// lobby's second seat on the service and in the game server's room, and hands the accepted
// connection to the networked match, which replaces this screen. A failed join shows its reason
// until the next fetch that succeeds brings the list back.
class LobbyBrowserScreen final : public QWidget {
  Q_OBJECT

 public:
  static constexpr std::string_view kRoute = "/lobby-browser";
  static constexpr std::int64_t kPollMs = 5000;

  enum class Body { joining, loading, empty, list, error };

  // `context` and `network` outlive the screen; without `database` the app's own.
  LobbyBrowserScreen(ScreenContext& context, NetworkSources& network, LobbyBrowserArguments arguments,
                     DatabaseHelper* database = nullptr, QWidget* parent = nullptr);
  LobbyBrowserScreen(const LobbyBrowserScreen&) = delete;  // its waits point at it
  LobbyBrowserScreen& operator=(const LobbyBrowserScreen&) = delete;
  ~LobbyBrowserScreen() override;

  // Adds "/lobby-browser", whose argument is the hub's `LobbyBrowserArguments`.
  static void registerRoute(RouteTable& routes, ScreenContext& context, NetworkSources& network);

  // One fetch of the list (the refresh buttons).
  void refresh();
  // The error state's "Retry": the spinner, then a fetch.
  void retry();
  // A listed lobby's "Join"; nothing while a join runs.
  void joinLobby(std::size_t index);
  void back();

  // --- What the screen holds and shows ---
  Body body() const { return _body; }
  const std::vector<LobbyInfo>& lobbies() const { return _lobbies; }
  bool isLoading() const { return _isLoading; }
  bool isJoining() const { return _isJoining; }
  const std::optional<std::string>& errorText() const { return _error; }
  // The shown body's texts, top to bottom.
  QStringList visibleTexts() const;
  std::size_t cardCount() const { return _cards.size(); }
  // The listed lobby's "Join", in list order.
  HostPanelButton* joinButton(std::size_t index) const;
  OnlineTitleBar* titleBar() const { return _titleBar; }
  OnlineIconButton* refreshButton() const { return _refreshButton; }
  HostPanelButton* retryButton() const { return _retryButton; }
  HostPanelButton* emptyRefreshButton() const { return _emptyRefresh; }
  SnackBar* notices() const { return _notices; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  Task<void> _fetchLobbies();
  Task<void> _joinLobby(LobbyInfo lobby);
  void _rebuild();
  void _rebuildCards();
  QWidget* _buildSpinnerPage(const QString& text);
  QWidget* _buildEmptyState();
  QWidget* _buildLobbyList();
  QWidget* _buildErrorState();

  ScreenContext& _context;
  NetworkSources& _network;
  LobbyBrowserArguments _arguments;
  DatabaseHelper& _database;
  LobbyService _lobbyService;
  bool _mounted = true;
  std::vector<LobbyInfo> _lobbies;
  // The lobbies the cards show.
  std::vector<LobbyInfo> _shownLobbies;
  bool _isLoading = true;
  bool _isJoining = false;
  std::optional<std::string> _error;
  Timer _pollTimer;
  Body _body = Body::loading;

  OnlineTitleBar* _titleBar = nullptr;
  OnlineIconButton* _refreshButton = nullptr;
  QStackedWidget* _pages = nullptr;
  QWidget* _joiningPage = nullptr;
  QWidget* _loadingPage = nullptr;
  QWidget* _emptyPage = nullptr;
  HostPanelButton* _emptyRefresh = nullptr;
  QWidget* _listPage = nullptr;
  QWidget* _listColumn = nullptr;
  QVBoxLayout* _listRows = nullptr;
  std::vector<lobby_browser_views::LobbyCard*> _cards;
  QWidget* _errorPage = nullptr;
  QLabel* _errorLabel = nullptr;
  HostPanelButton* _retryButton = nullptr;
  SnackBar* _notices = nullptr;
  std::unique_ptr<FullscreenAware> _fullscreen;
  // Declared last: the waits end before the widgets they reach go.
  TaskScope _tasks;
};

}  // namespace zv
