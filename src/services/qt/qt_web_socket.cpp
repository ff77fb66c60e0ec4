/*
 * Carries WebSocket links over QWebSocket, both for clients opened here and for sockets that a
 * server hands over. connect watches the opening through temporary signal connections; on success
 * they are removed and the socket goes to a QtWebSocket, whose own connections pass frames, errors
 * and the end of the link to a shared WebSocketEventRelay. Closing shuts the relay, cuts those
 * connections and leaves the socket to retire, which sees to its deletion.
 */
#include "services/qt/qt_web_socket.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QTimer>
#include <QUrl>

#include <utility>

#include "services/qt/qt_text.h"

namespace zv {
namespace {

void postOnQtLoop(std::function<void()> step) {
  // Queued even when called on the Qt thread, so the step runs on a later turn of the loop and not
  // inside its caller.
  QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(step), Qt::QueuedConnection);
}

// Deletes the socket once it has closed, or after the grace period when the peer never answers.
void retire(QWebSocket* socket) {
  // A socket that is already unconnected will not emit disconnected again, so waiting for the
  // signal would only run into the timeout.
  if (socket->state() == QAbstractSocket::UnconnectedState) {
    socket->deleteLater();
    return;
  }
  QObject::connect(socket, &QWebSocket::disconnected, socket, &QObject::deleteLater);
  // The socket is the timer's context, so a deletion after an orderly close also calls off the
  // abort. If abort emits disconnected, deletion is requested twice, which deleteLater allows.
  QTimer::singleShot(QtWebSocket::kCloseGraceMs, socket, [socket] {
    socket->abort();
    socket->deleteLater();
  });
}

}  // namespace

void limitIncomingMessages(QWebSocket& socket, std::size_t maxMessageBytes) {
  // The message limit bounds the sum of a fragmented message's frames, the frame limit each single
  // frame.
  socket.setMaxAllowedIncomingMessageSize(maxMessageBytes);
  socket.setMaxAllowedIncomingFrameSize(maxMessageBytes);
}

QtWebSocket::QtWebSocket(QWebSocket* socket)
    : _socket(socket), _relay(std::make_shared<WebSocketEventRelay>(&postOnQtLoop)) {
  // The handlers share the relay and do not refer to the QtWebSocket, so the link may be destroyed
  // while one of them runs.
  auto relay = _relay;
  _onText = QObject::connect(socket, &QWebSocket::textMessageReceived, socket, [relay](const QString& text) {
    relay->frame({toStdString(text), true});
  });
  _onBinary = QObject::connect(socket, &QWebSocket::binaryMessageReceived, socket, [relay](const QByteArray& bytes) {
    relay->frame({bytes.toStdString(), false});
  });
  _onError = QObject::connect(socket, qOverload<QAbstractSocket::SocketError>(&QWebSocket::error), socket,
                              [relay, socket](QAbstractSocket::SocketError error) {
                                // A peer that hung up closed the link; the disconnection follows.
                                if (error == QAbstractSocket::RemoteHostClosedError) return;
                                relay->error(toStdString(socket->errorString()));
                              });
  _onDisconnected = QObject::connect(socket, &QWebSocket::disconnected, socket, [relay] { relay->closed(); });
}

QtWebSocket::~QtWebSocket() { close(); }

Subscription QtWebSocket::listen(WebSocketHandlers handlers) { return _relay->install(std::move(handlers)); }

void QtWebSocket::sendText(std::string_view text) {
  // The pointer is null once close has run, so it must be tested before the socket's state is
  // read.
  if (!_socket || _relay->hasEnded() || _socket->state() != QAbstractSocket::ConnectedState) {
    throw NetworkError("The link is closed");
  }
  const QString message = toQString(text);
  if (_socket->sendTextMessage(message) < 0) throw NetworkError(toStdString(_socket->errorString()));
}

void QtWebSocket::close() {
  // Relay and connections are shut before the socket is closed, so the disconnection caused here
  // is not reported as an event of the link.
  _relay->shutDown();
  QObject::disconnect(_onText);
  QObject::disconnect(_onBinary);
  QObject::disconnect(_onError);
  QObject::disconnect(_onDisconnected);
  if (QWebSocket* socket = _socket.data()) {
    // Cleared before closing: a repeated call, such as the destructor's after an explicit close,
    // finds nothing left to do.
    _socket = nullptr;
    socket->close();
    retire(socket);
  }
}

QtWebSocketClient::QtWebSocketClient(QObject* parent) : QObject(parent) {}

Future<std::shared_ptr<WebSocket>> QtWebSocketClient::connect(const std::string& url, std::size_t maxMessageBytes) {
  Completer<std::shared_ptr<WebSocket>> result;
  const QUrl address(toQString(url), QUrl::StrictMode);
  if (!address.isValid() || (address.scheme() != "ws" && address.scheme() != "wss") || address.host().isEmpty()) {
    result.fail(std::make_exception_ptr(NetworkError("Invalid WebSocket address")));
    return result.future();
  }

  auto* socket = new QWebSocket(QString(), QWebSocketProtocol::VersionLatest, this);
  // Set before open, so the limits already hold for the first message.
  limitIncomingMessages(*socket, maxMessageBytes);
  // The opening's own connections end with it; the link then reports through a QtWebSocket.
  auto opening = std::make_shared<std::vector<QMetaObject::Connection>>();
  auto fail = [socket, result, opening](std::string error) mutable {
    // Disconnecting comes before the abort, whose disconnected signal would otherwise enter this
    // path again and settle the result twice.
    for (const auto& connection : *opening) QObject::disconnect(connection);
    socket->abort();
    socket->deleteLater();
    result.fail(std::make_exception_ptr(NetworkError(std::move(error))));
  };
  opening->push_back(QObject::connect(socket, &QWebSocket::connected, socket, [socket, result, opening]() mutable {
    for (const auto& connection : *opening) QObject::disconnect(connection);
    // The client is the parent only during the opening. Without this, destroying the client would
    // delete the socket under an established link.
    socket->setParent(nullptr);
    result.complete(std::make_shared<QtWebSocket>(socket));
  }));
  opening->push_back(QObject::connect(
      socket, qOverload<QAbstractSocket::SocketError>(&QWebSocket::error), socket,
      [socket, fail](QAbstractSocket::SocketError) mutable { fail(toStdString(socket->errorString())); }));
  opening->push_back(QObject::connect(socket, &QWebSocket::disconnected, socket, [socket, fail]() mutable {
    const QString reason = socket->errorString();
    fail(reason.isEmpty() ? std::string("Connection closed during the handshake") : toStdString(reason));
  }));
  socket->open(address);
  return result.future();
}

}  // namespace zv
