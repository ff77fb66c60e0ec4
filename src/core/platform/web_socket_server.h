#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "core/platform/network_error.h"
#include "core/platform/web_socket.h"

namespace zv {

// What a server reports for a request that asked for no WebSocket upgrade.
inline constexpr std::string_view kNotAnUpgradeRequest = "Not a WebSocket upgrade request (answered 400 Bad Request)";

// What a listening server reports, on the one thread that runs the program's steps.
struct WebSocketServerHandlers {
  // A new link whose opening handshake has completed; install its handlers in the same step.
  std::function<void(std::shared_ptr<WebSocket>)> onConnection;
  // A request the server could not take, for example one that is no WebSocket upgrade (it was
  // answered with 400 Bad Request). The server keeps running.
  std::function<void(const std::string&)> onError;
};

// A bound HTTP server that upgrades every request to a WebSocket. Links it handed out live on
// after the server closes.
class WebSocketServer {
 public:
  virtual ~WebSocketServer() = default;

  // The bound port: the system's choice when port 0 was asked for.
  virtual std::uint16_t port() const = 0;
  // Stops listening and releases the port at once; no handler runs afterwards. Closing twice does
  // nothing.
  virtual void close() = 0;
};

// Binds WebSocket servers. Frames above `maxMessageBytes` are refused by the platform, which
// ends that link.
class WebSocketServerFactory {
 public:
  virtual ~WebSocketServerFactory() = default;

  // Binds `address` ("0.0.0.0" for every IPv4 address) and `port` (0 for a free one). Throws
  // NetworkError when the address does not parse or cannot be bound.
  virtual std::unique_ptr<WebSocketServer> listen(const std::string& address, std::uint16_t port,
                                                  std::size_t maxMessageBytes, WebSocketServerHandlers handlers) = 0;
};

}  // namespace zv
