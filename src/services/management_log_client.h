#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "core/async/scheduler.h"
#include "core/async/task.h"
#include "core/async/task_scope.h"
#include "core/json/json.h"
#include "core/platform/web_socket.h"
#include "services/web_socket_wrapper.h"

namespace zv {

// Where the client registers and what it registers as.
struct ManagementLogSettings {
  std::string serviceId = "game_client";
  std::string serviceName = "Game Client";
  int port = 0;  // the program's own service port
  std::string host = "127.0.0.1";
  int managementPort = 9000;
};

// The channel to the management tool on this machine: it registers the program, mirrors important
// log lines, reports the running state, pings every 30 s and hands the tool's commands ("stop",
// "hot_reload", "hot_restart", "restart") to onCommand. A lost or failed connection is retried every
// 5 s until disconnect; the loss is logged once and the link coming back once, the attempts between
// say nothing. Nothing fails to the callers: the program runs the same without the tool, and lines
// logged while it is away are dropped, not queued.
class ManagementLogClient {
 public:
  static constexpr std::int64_t kPingIntervalMs = 30'000;
  static constexpr std::int64_t kReconnectDelayMs = 5'000;

  ManagementLogClient(Scheduler& scheduler, WebSocketClient& client, ManagementLogSettings settings = {});
  ManagementLogClient(const ManagementLogClient&) = delete;  // timers and the link point at it
  ManagementLogClient& operator=(const ManagementLogClient&) = delete;
  ~ManagementLogClient();

  // The process-wide client that start-up installs; null before that.
  static std::shared_ptr<ManagementLogClient> instance();
  static void setInstance(std::shared_ptr<ManagementLogClient> client);

  // Completes when the attempt is over, connected or not.
  Task<void> connect();
  // Sends a "log" message while connected ("info", "warning" or "error").
  void log(std::string_view level, std::string_view message);
  // Sends a "status" message while connected.
  void sendStatus(std::string_view status);
  // Reports "stopped", closes the link and stops reconnecting for good.
  Task<void> disconnect();
  // Ends the link, the timers and a connection still opening, sending nothing.
  void dispose();

  bool isConnected() const { return _isConnected; }
  std::string url() const;
  const ManagementLogSettings& settings() const { return _settings; }

  // Told each command the tool sends, as the tool spelt it.
  std::function<void(const std::string&)> onCommand;

 private:
  void _register();
  void _handleMessage(const WebSocketFrame& frame);
  void _startPingTimer();
  void _scheduleReconnect();
  void _handleDisconnection();
  void _send(const Json& message, std::string_view what);

  Scheduler& _scheduler;
  WebSocketClient& _client;
  ManagementLogSettings _settings;
  std::shared_ptr<WebSocketWrapper> _socket;
  bool _isConnected = false;
  // The last attempt failed or the link broke, and that was logged.
  bool _linkLost = false;
  bool _reconnect = true;
  bool _sending = false;
  Timer _reconnectTimer;
  Timer _pingTimer;
  // Bumped by disconnect and dispose: a connection that opens after them is closed again.
  std::uint64_t _generation = 0;
  // The attempts the reconnect timer starts, which nobody awaits.
  TaskScope _attempts;
};

}  // namespace zv
