#pragma once

#include <QObject>
#include <QPointer>
#include <QWebSocket>

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "core/platform/web_socket.h"
#include "core/platform/web_socket_relay.h"

namespace zv {

// An open link over a QWebSocket, at either end. It owns the QWebSocket and deletes it on the Qt
// loop once the link has closed, so dropping the link inside one of its own events is safe.
class QtWebSocket final : public WebSocket {
 public:
  // Closing politely waits this long for the peer's answer before the link is cut.
  static constexpr int kCloseGraceMs = 1000;

  // Takes an open socket without a parent.
  explicit QtWebSocket(QWebSocket* socket);
  QtWebSocket(const QtWebSocket&) = delete;  // owns its QWebSocket
  QtWebSocket& operator=(const QtWebSocket&) = delete;
  ~QtWebSocket() override;

  Subscription listen(WebSocketHandlers handlers) override;
  void sendText(std::string_view text) override;
  void close() override;

 private:
  QPointer<QWebSocket> _socket;
  std::shared_ptr<WebSocketEventRelay> _relay;
  QMetaObject::Connection _onText;
  QMetaObject::Connection _onBinary;
  QMetaObject::Connection _onError;
  QMetaObject::Connection _onDisconnected;
};

// Opens client links with QWebSocket ("ws://" and "wss://" addresses). It sets no handshake time
// limit of its own: the screens that join bound their waits. Links still opening are children of
// this object.
class QtWebSocketClient final : public QObject, public WebSocketClient {
  Q_OBJECT

 public:
  explicit QtWebSocketClient(QObject* parent = nullptr);

  Future<std::shared_ptr<WebSocket>> connect(const std::string& url, std::size_t maxMessageBytes) override;
};

// A QWebSocket's limits on what it buffers for one message.
void limitIncomingMessages(QWebSocket& socket, std::size_t maxMessageBytes);

}  // namespace zv
