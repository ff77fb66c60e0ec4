#pragma once

#include <QObject>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "core/platform/web_socket_server.h"

namespace zv {

// Binds WebSocket servers over QTcpServer and QWebSocketServer. Each request's header is read
// first: one that asks for no WebSocket upgrade is answered with 400 Bad Request and reported,
// the others go to QWebSocketServer for the handshake.
class QtWebSocketServerFactory final : public WebSocketServerFactory {
 public:
  // A request header larger than this is refused, as QWebSocketServer refuses one.
  static constexpr qsizetype kMaxHeaderBytes = 64 * 1024;
  // A request whose header has not arrived by then is dropped.
  static constexpr int kHeaderTimeoutMs = 10'000;

  std::unique_ptr<WebSocketServer> listen(const std::string& address, std::uint16_t port, std::size_t maxMessageBytes,
                                          WebSocketServerHandlers handlers) override;
};

// Whether an HTTP request header (up to its blank line) asks for a WebSocket upgrade: a GET with
// "Upgrade: websocket" and a "Connection" header naming "upgrade", in any case.
bool isWebSocketUpgradeRequest(const QByteArray& header);

}  // namespace zv
