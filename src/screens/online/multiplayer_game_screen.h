#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>

#include "core/async/task.h"
#include "core/async/task_scope.h"
#include "online/networked_match.h"

class QLabel;
class QStackedWidget;

namespace zv {

class AuthService;
class ConfirmDialog;
class HostPanelButton;
class MatchScreenView;
class NetworkedSidePanel;
class RouteTable;
class SnackBar;
class WebSocketClient;
struct NetworkSources;
struct ScreenContext;

namespace multiplayer_views {
class TitleBar;
}  // namespace multiplayer_views

// The screen of one networked match, in any of its roles: it loads the match (a spinner over the
// start-up's status), shows a failed start-up with its error and a way back, and then the shared
// match screen with the networked side panel. During play it shows the controller's refusals on a
// dark red bar for 3 s, holds a bar while a dropped online link reconnects (the match takes no
// input meanwhile), tells how long the server waits for an opponent whose link dropped, asks the
// closing question of an opponent who left (whose only answer is the main menu), and offers Rejoin
// or Leave once the link is lost. The host or the connection it is handed is its own: closing the screen disposes of
// the controller, stops the host and disconnects the connection, once each.
class MultiplayerGameScreen final : public QWidget {
  Q_OBJECT

 public:
  static constexpr std::string_view kRoute = "/multiplayer-game";
  static constexpr std::int64_t kErrorBarMs = 3000;
  static constexpr QRgb kErrorBarColor = 0xFFB71C1C;
  static constexpr QRgb kReconnectingBarColor = 0xFFE65100;
  // The reconnecting bar stays until it is taken down.
  static constexpr std::int64_t kHeldBarMs = 24LL * 60 * 60 * 1000;

  enum class View { loading, error, noController, match };

  // `accounts` outlives the screen. Sources left unset are the game's own.
  MultiplayerGameScreen(ScreenContext& context, AuthService& accounts, NetworkedMatchInputs inputs,
                        NetworkedMatchSources sources = {}, QWidget* parent = nullptr);
  MultiplayerGameScreen(const MultiplayerGameScreen&) = delete;  // its match calls back into it
  MultiplayerGameScreen& operator=(const MultiplayerGameScreen&) = delete;
  ~MultiplayerGameScreen() override;

  // Adds "/multiplayer-game", whose argument is a shared `NetworkedMatchInputs` (the peer screens
  // hand over their host or connection in it).
  static void registerRoute(RouteTable& routes, ScreenContext& context, NetworkSources& network);

  // The way out of the match (a confirmed "Disconnect" or "Leave", the loading bar's back button,
  // "Return to Menu"): the main menu replaces this screen.
  void leaveToMenu();
  // "Disconnect" or "Leave" of the side panel: while the match runs the player is asked first
  // ("Leave Match?"), once it is over the screen goes at once.
  void requestLeave();
  // The result banner's "BACK": an online match returns to the online hub (the one below, or a new
  // one when a rejoin replaced it), a LAN match to the main menu.
  void leaveAfterResult();
  // The link-lost view's "Rejoin": the account service names the running match with a fresh token,
  // and a rejoined match screen replaces this one. Without the WebSocket client (`offerRejoin`) or
  // a running match, it says so and the view stays.
  void rejoin();
  // The link a rejoin opens; the route hands the app's own.
  void offerRejoin(WebSocketClient& webSockets) { _webSockets = &webSockets; }
  // The error view's "Back": this screen closes.
  void back();

  // --- What the screen shows ---
  NetworkedMatch& match() const { return *_match; }
  View view() const { return _view; }
  QString titleText() const;
  QString statusText() const;
  QString errorViewText() const;
  MatchScreenView* matchView() const;
  NetworkedSidePanel* sidePanel() const;
  SnackBar* errorBar() const { return _errorBar; }
  // The closing question on show; null when none.
  ConfirmDialog* dialog() const;
  // The question "Leave Match?" while it is open.
  ConfirmDialog* leaveDialog() const;
  HostPanelButton* errorBackButton() const { return _errorBack; }
  // The notice of an opponent whose link dropped; null or hidden when there is none.
  QLabel* opponentAwayNotice() const { return _opponentAway; }
  bool isRejoining() const { return _rejoining; }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void _rebuild();
  void _showMatchView();
  void _showError(const std::string& text);
  void _showReconnecting(bool shown);
  void _showOpponentAway(std::optional<int> secondsLeft);
  void _placeOpponentAway();
  void _showLinkLost();
  Task<void> _rejoin();
  void _askToLeave(QString title, QString text, QString button = QStringLiteral("Return to Menu"));
  QWidget* _buildLoadingPage();
  QWidget* _buildErrorPage();
  QWidget* _buildNoControllerPage();

  ScreenContext& _context;
  // False once the screen is closing: nothing of the match reaches it any more.
  bool _mounted = true;
  View _view = View::loading;

  multiplayer_views::TitleBar* _titleBar = nullptr;
  QStackedWidget* _pages = nullptr;
  QWidget* _loadingPage = nullptr;
  QLabel* _status = nullptr;
  QWidget* _errorPage = nullptr;
  QLabel* _errorLabel = nullptr;
  HostPanelButton* _errorBack = nullptr;
  QWidget* _noControllerPage = nullptr;
  QPointer<MatchScreenView> _matchView;
  QPointer<NetworkedSidePanel> _sidePanel;
  SnackBar* _errorBar = nullptr;
  QPointer<ConfirmDialog> _dialog;
  QPointer<ConfirmDialog> _leaveDialog;
  QLabel* _opponentAway = nullptr;
  AuthService& _accounts;
  WebSocketClient* _webSockets = nullptr;
  bool _rejoining = false;
  // Declared last: it is closed first, before the widgets its callbacks reach.
  std::unique_ptr<NetworkedMatch> _match;
  // Declared last: a rejoin's waits end before the match and the widgets they reach go.
  TaskScope _tasks;
};

}  // namespace zv
