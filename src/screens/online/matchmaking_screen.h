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
#include "services/matchmaking_service.h"

class QLabel;

namespace zv {

class FullscreenAware;
class HostPanelButton;
class OnlinePulseIcon;
class OnlineTitleBar;
class RouteTable;
struct NetworkSources;
struct ScreenContext;

// "Finding Match": puts the player's uploaded deck in the matchmaking queue (leaving a stale entry
// first), shows how the search stands and the seconds spent in it, and once the service pairs the
// player joins the named room of the game server and hands the accepted connection to the networked
// match, which replaces this screen. Closing it while searching leaves the queue.
class MatchmakingScreen final : public QWidget {
  Q_OBJECT

 public:
  static constexpr std::string_view kRoute = "/matchmaking";
  static constexpr std::int64_t kElapsedTickMs = 1000;

  // `context` and `network` outlive the screen.
  MatchmakingScreen(ScreenContext& context, NetworkSources& network, MatchmakingArguments arguments,
                    QWidget* parent = nullptr);
  MatchmakingScreen(const MatchmakingScreen&) = delete;  // the service's listeners point at it
  MatchmakingScreen& operator=(const MatchmakingScreen&) = delete;
  ~MatchmakingScreen() override;

  // Adds "/matchmaking", whose argument is the hub's `MatchmakingArguments`.
  static void registerRoute(RouteTable& routes, ScreenContext& context, NetworkSources& network);

  // "Cancel" and the title bar's close button: the queue is left without waiting, the screen closes.
  void cancelSearch();
  // "Retry": the search starts over.
  void retry();

  // --- What the screen holds and shows ---
  MatchmakingStatus lastStatus() const { return _lastStatus; }
  const std::string& statusText() const { return _statusText; }
  const std::optional<std::string>& errorText() const { return _errorText; }
  std::int64_t elapsedSeconds() const { return _elapsedSeconds; }
  bool isConnecting() const { return _connecting; }
  // The shown texts, top to bottom.
  QStringList visibleTexts() const;
  const std::string& iconName() const;
  MatchmakingService& service() const { return *_matchmaking; }
  OnlineTitleBar* titleBar() const { return _titleBar; }
  HostPanelButton* cancelButton() const { return _cancelButton; }
  HostPanelButton* retryButton() const { return _retryButton; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  Task<void> _startSearch();
  Task<void> _onMatchFound(MatchFoundInfo info);
  void _onStatusChanged(MatchmakingStatus status);
  void _leaveQueueUnwaited();
  void _rebuild();

  ScreenContext& _context;
  NetworkSources& _network;
  MatchmakingArguments _arguments;
  bool _mounted = true;
  // Shared with a leave still on its way after the screen went.
  std::shared_ptr<MatchmakingService> _matchmaking;
  bool _queueLeft = false;
  MatchmakingStatus _lastStatus = MatchmakingStatus::idle;
  std::optional<std::string> _errorText;
  std::string _statusText = "Joining queue...";
  std::int64_t _elapsedSeconds = 0;
  Timer _elapsedTimer;
  bool _connecting = false;

  OnlineTitleBar* _titleBar = nullptr;
  OnlinePulseIcon* _icon = nullptr;
  QLabel* _status = nullptr;
  QLabel* _elapsed = nullptr;
  QLabel* _eloRange = nullptr;
  HostPanelButton* _cancelButton = nullptr;
  HostPanelButton* _retryButton = nullptr;
  std::unique_ptr<FullscreenAware> _fullscreen;
  // Declared last: the waits end before the widgets and the service they reach go.
  TaskScope _tasks;
};

}  // namespace zv
