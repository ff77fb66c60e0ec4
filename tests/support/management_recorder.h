#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/async/scheduler.h"
#include "core/async/task_scope.h"
#include "core/json/json.h"
#include "core/platform/memory_web_socket.h"
#include "services/management_log_client.h"

namespace zv::test {

// A management tool on the in-memory network with the game's client connected to it and installed
// as the process-wide handle, so the lines a screen mirrors can be read back. The handle is cleared
// again when the recorder goes.
class ManagementRecorder {
 public:
  explicit ManagementRecorder(Scheduler& scheduler, bool connect = true)
      : _network(scheduler), _client(std::make_shared<ManagementLogClient>(scheduler, _network)) {
    _tool = _network.listen("127.0.0.1", 9000, 1 << 20, {.onConnection = [this](std::shared_ptr<WebSocket> socket) {
                              _toolEnd = socket;
                              _listener = socket->listen({.onFrame = [this](const WebSocketFrame& frame) {
                                const Json message = parseJson(frame.payload);
                                if (message.value("type", "") == "log")
                                  _lines.emplace_back(message.value("level", ""), message.value("message", ""));
                                if (message.value("type", "") == "status")
                                  _statuses.push_back(message.value("status", ""));
                              }});
                            }});
    ManagementLogClient::setInstance(_client);
    if (connect) _scope.spawn(_client->connect());
  }
  ManagementRecorder(const ManagementRecorder&) = delete;  // the installed handle points at its client
  ManagementRecorder& operator=(const ManagementRecorder&) = delete;
  ~ManagementRecorder() {
    ManagementLogClient::setInstance(nullptr);
    _scope.cancelAll();
    _client->dispose();
  }

  // (level, message) of every line received, in order.
  const std::vector<std::pair<std::string, std::string>>& lines() const { return _lines; }
  std::vector<std::string> messages() const {
    std::vector<std::string> out;
    for (const auto& [level, message] : _lines) out.push_back(message);
    return out;
  }
  void clear() { _lines.clear(); }
  // Every status the client reported ("running", "stopped"), in order.
  const std::vector<std::string>& statuses() const { return _statuses; }
  ManagementLogClient& client() const { return *_client; }

 private:
  MemoryWebSocketNetwork _network;
  std::shared_ptr<ManagementLogClient> _client;
  std::unique_ptr<WebSocketServer> _tool;
  std::shared_ptr<WebSocket> _toolEnd;
  Subscription _listener;
  std::vector<std::pair<std::string, std::string>> _lines;
  std::vector<std::string> _statuses;
  TaskScope _scope;
};

}  // namespace zv::test
