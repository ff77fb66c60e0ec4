#pragma once

#include <QString>
#include <QWidget>

#include <cstddef>
#include <cstdint>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/async/task.h"
#include "core/async/task_scope.h"
#include "online/online_hub_rules.h"
#include "online/online_room_join.h"
#include "services/auth_service.h"

class QLabel;
class QScrollArea;
class QStackedWidget;
class QVBoxLayout;

namespace zv {

class DatabaseHelper;
class HostPanelButton;
class OnlineIconButton;
class OnlineTitleBar;
class ProgressRing;
class RouteTable;
class SnackBar;
struct NetworkSources;
struct ScreenContext;

namespace online_hub_views {
class DeckRow;
class ProfileCard;
}  // namespace online_hub_views

// The hub of online play on "/online-mode": it takes up the stored login (and in automated debug
// runs logs in and queues by itself), invites a guest to log in, and shows a player the profile,
// the saved decks to choose from and the three ways into a match: Find Match and Host Game upload
// the chosen deck first, Browse Lobbies leaves that to the browser. A running match the account
// service reports can be rejoined; the networked match screen then replaces the hub. Every step
// after a wait changes the hub only while it stands.
class OnlineModeScreen final : public QWidget {
  Q_OBJECT

 public:
  static constexpr std::string_view kRoute = "/online-mode";
  // The screens the actions open, by route name.
  static constexpr std::string_view kMatchmakingRoute = "/matchmaking";
  static constexpr std::string_view kLobbyHostRoute = "/lobby-host";
  static constexpr std::string_view kLobbyBrowserRoute = "/lobby-browser";
  static constexpr std::int64_t kFixedNoticeMs = 4000;
  static constexpr std::int64_t kAutoQueueDelayMs = 500;
  static constexpr std::int64_t kRejoinAnswerMs = kOnlineJoinAnswerMs;
  static constexpr int kLobbyNameMaxLength = 100;
  static constexpr std::string_view kGameVersion = kOnlineGameVersion;

  // `network` and `database` outlive the screen; without `database` the app's own.
  OnlineModeScreen(ScreenContext& context, NetworkSources& network, DatabaseHelper* database = nullptr,
                   QWidget* parent = nullptr);
  OnlineModeScreen(const OnlineModeScreen&) = delete;  // its waits point at it
  OnlineModeScreen& operator=(const OnlineModeScreen&) = delete;
  ~OnlineModeScreen() override;

  // Adds "/online-mode".
  static void registerRoute(RouteTable& routes, ScreenContext& context, NetworkSources& network);

  // --- What the player does ---
  void selectDeck(std::size_t index);
  void findMatch();
  void hostGame();
  void browseLobbies();
  void reconnectToGame();
  void navigateToLogin();
  void logout();
  // Starts the hub again after the account service could not be reached.
  void retry();

  // --- What the hub holds and shows ---
  bool isLoading() const { return _isLoading; }
  bool decksLoading() const { return _decksLoading; }
  const std::vector<HubDeck>& decks() const { return _decks; }
  std::optional<std::size_t> selectedDeckIndex() const { return _selectedDeckIndex; }
  const std::optional<ActiveGameInfo>& activeGame() const { return _activeGame; }
  bool isReconnecting() const { return _isReconnecting; }
  bool isSyncing() const { return _isSyncing; }
  // The account service did not answer: the hub shows its offline page with a retry.
  bool isOffline() const { return _isOffline; }
  bool isAuthenticatedView() const;
  QString titleText() const;
  // The shown page's texts, top to bottom, for a quick look at what the player reads.
  QStringList visibleTexts() const;
  SnackBar* notices() const { return _notices; }
  OnlineIconButton* logoutButton() const { return _logoutButton; }
  HostPanelButton* loginButton() const { return _loginButton; }
  HostPanelButton* retryButton() const { return _retryButton; }
  HostPanelButton* rejoinButton() const { return _rejoinButton; }
  HostPanelButton* findMatchButton() const { return _findMatchButton; }
  HostPanelButton* hostGameButton() const { return _hostGameButton; }
  HostPanelButton* browseLobbiesButton() const { return _browseButton; }
  QWidget* rejoinBanner() const { return _rejoinBanner; }
  std::vector<online_hub_views::DeckRow*> deckRows() const { return _deckRows; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  Task<void> _initialize();
  Task<void> _loadDecks();
  // Asks the account service for a running match of the player's, which the hub then offers.
  Task<void> _checkActiveGame();
  bool _validateSelectedDeck();
  Task<void> _findMatch();
  Task<void> _hostGame();
  Task<std::optional<std::string>> _showLobbyNameDialog();
  Task<void> _reconnectToGame();
  Task<void> _navigateToLogin();
  Task<void> _logout();
  // The chosen deck uploaded: its server id, or a raised failure.
  Task<std::string> _uploadSelectedDeck(std::int64_t deckId);
  void _autoQueue();

  void _refresh();
  void _rebuildDeckRows();
  void _notice(const std::string& text, std::int64_t durationMs);
  void _start(Task<void> task, std::string label);
  QWidget* _buildLoadingPage();
  QWidget* _buildUnauthenticatedView();
  QWidget* _buildAuthenticatedView();
  QWidget* _buildOfflineView();
  // The failure's text for a notice; a service out of reach also turns the hub offline.
  std::string _failureText(const std::exception& error);

  ScreenContext& _context;
  NetworkSources& _network;
  AuthService& _accounts;
  DatabaseHelper& _database;

  bool _isLoading = true;
  std::vector<HubDeck> _decks;
  std::optional<std::size_t> _selectedDeckIndex;
  bool _decksLoading = true;
  std::optional<ActiveGameInfo> _activeGame;
  bool _isReconnecting = false;
  bool _isSyncing = false;
  bool _isOffline = false;

  OnlineTitleBar* _titleBar = nullptr;
  OnlineIconButton* _logoutButton = nullptr;
  QStackedWidget* _pages = nullptr;
  QWidget* _loadingPage = nullptr;
  QWidget* _guestPage = nullptr;
  QWidget* _playerPage = nullptr;
  QWidget* _offlinePage = nullptr;
  QLabel* _offlineText = nullptr;
  HostPanelButton* _retryButton = nullptr;
  HostPanelButton* _loginButton = nullptr;
  QWidget* _rejoinBanner = nullptr;
  HostPanelButton* _rejoinButton = nullptr;
  ProgressRing* _rejoinSpinner = nullptr;
  online_hub_views::ProfileCard* _profile = nullptr;
  QWidget* _deckSpinnerBox = nullptr;
  QWidget* _noDecksBox = nullptr;
  QWidget* _deckList = nullptr;
  QVBoxLayout* _deckListRows = nullptr;
  std::vector<online_hub_views::DeckRow*> _deckRows;
  HostPanelButton* _findMatchButton = nullptr;
  ProgressRing* _syncSpinner = nullptr;
  HostPanelButton* _hostGameButton = nullptr;
  HostPanelButton* _browseButton = nullptr;
  SnackBar* _notices = nullptr;
  // Declared last: the waits end before the widgets they reach go.
  TaskScope _tasks;
};

}  // namespace zv
