#pragma once

#include <QString>
#include <QWidget>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "core/async/scheduler.h"
#include "core/async/task.h"
#include "core/async/task_scope.h"
#include "online/online_hub_rules.h"
#include "services/lobby_service.h"

class QLabel;

namespace zv {

class FullscreenAware;
class GameConnection;
class HostPanelButton;
class OnlinePulseIcon;
class OnlineTitleBar;
class RouteTable;
struct NetworkSources;
struct ScreenContext;

// "Hosting Game": opens a lobby on the account service with the uploaded deck, takes its seat in
// the game server's room at once and asks every 3 s how the lobby stands. Once a guest joined, it
// names the opponent and half a second later hands the connection to the networked match, which
// replaces this screen. Leaving before that deletes the lobby, so no guest finds it any more.
class LobbyHostScreen final : public QWidget {
  Q_OBJECT

 public:
  static constexpr std::string_view kRoute = "/lobby-host";
  static constexpr std::int64_t kPollMs = 3000;
  static constexpr std::int64_t kHandOverMs = 500;

  // `context` and `network` outlive the screen.
  LobbyHostScreen(ScreenContext& context, NetworkSources& network, LobbyHostArguments arguments,
                  QWidget* parent = nullptr);
  LobbyHostScreen(const LobbyHostScreen&) = delete;  // its waits point at it
  LobbyHostScreen& operator=(const LobbyHostScreen&) = delete;
  ~LobbyHostScreen() override;

  // Adds "/lobby-host", whose argument is the hub's `LobbyHostArguments`.
  static void registerRoute(RouteTable& routes, ScreenContext& context, NetworkSources& network);

  // "Cancel" and the title bar's close button: the lobby is deleted and the screen closes.
  void cancelLobby();
  // "Retry": a lobby made before is deleted and its seat left, then a new one is made.
  void retry();

  // --- What the screen holds and shows ---
  const std::string& statusText() const { return _statusText; }
  const std::optional<std::string>& errorText() const { return _errorText; }
  bool isConnected() const { return _connected; }
  bool isDone() const { return _done; }
  const std::optional<LobbyCreatedInfo>& lobby() const { return _lobby; }
  const std::string& iconName() const;
  // The shown texts, top to bottom.
  QStringList visibleTexts() const;
  OnlineTitleBar* titleBar() const { return _titleBar; }
  HostPanelButton* cancelButton() const { return _cancelButton; }
  HostPanelButton* retryButton() const { return _retryButton; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  Task<void> _createAndConnect();
  Task<void> _retry();
  void _startPolling();
  Task<void> _pollStatus();
  Task<void> _handOver(std::optional<std::string> opponent);
  // The lobby deleted on the service without waiting, its seat left; both forgotten.
  void _abandonLobby();
  void _rebuild();

  ScreenContext& _context;
  NetworkSources& _network;
  LobbyHostArguments _arguments;
  LobbyService _lobbies;
  bool _mounted = true;
  std::string _statusText = "Creating lobby...";
  std::optional<std::string> _errorText;
  bool _connected = false;
  bool _done = false;
  std::optional<LobbyCreatedInfo> _lobby;
  std::unique_ptr<GameConnection> _connection;
  Timer _pollTimer;

  OnlineTitleBar* _titleBar = nullptr;
  OnlinePulseIcon* _icon = nullptr;
  QLabel* _name = nullptr;
  QLabel* _status = nullptr;
  QWidget* _connectedLine = nullptr;
  HostPanelButton* _cancelButton = nullptr;
  HostPanelButton* _retryButton = nullptr;
  std::unique_ptr<FullscreenAware> _fullscreen;
  // Declared last: the waits end before the widgets and the connection they reach go.
  TaskScope _tasks;
};

}  // namespace zv
