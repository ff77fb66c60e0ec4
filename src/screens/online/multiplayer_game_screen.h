#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

#include <cstdint>
#include <memory>
#include <string_view>

#include "screens/online/networked_match.h"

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
struct NetworkSources;
struct ScreenContext;

namespace multiplayer_views {
class TitleBar;
}  // namespace multiplayer_views

// The screen of one networked match, in any of its roles: it loads the match (a spinner over the
// start-up's status), shows a failed start-up with its error and a way back, and then the shared
// match screen with the networked side panel. During play it shows the controller's refusals on a
// dark red bar for 3 s, holds a bar while a dropped online link reconnects, and asks the two
// closing questions (the opponent left, the connection is lost) whose only answer is the main
// menu. The host or the connection it is handed is its own: closing the screen disposes of the
// controller, stops the host and disconnects the connection, once each.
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

 private:
  void _rebuild();
  void _showMatchView();
  void _showError(const std::string& text);
  void _showReconnecting(bool shown);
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
  // Declared last: it is closed first, before the widgets its callbacks reach.
  std::unique_ptr<NetworkedMatch> _match;
};

}  // namespace zv
