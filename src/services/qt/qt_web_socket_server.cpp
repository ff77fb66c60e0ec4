/*
 * Accepts TCP connections, looks at each request's header and turns the WebSocket upgrades among
 * them into QtWebSocket links for the onConnection handler. A socket goes from _takeConnections to
 * _inspect, which answers it with 400 or passes it to the QWebSocketServer; after the handshake
 * _takeUpgraded wraps the result. ServerCore holds all the state, and QtWebSocketServer is the
 * owner's handle on it. The core must live in a shared_ptr, because the signals reach it through
 * weak pointers. Closing detaches the signals first and lets the Qt loop delete the servers.
 */
#include "services/qt/qt_web_socket_server.h"

#include <QHostAddress>
#include <QList>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QWebSocket>
#include <QWebSocketServer>

#include <utility>

#include "services/qt/qt_text.h"
#include "services/qt/qt_web_socket.h"

namespace zv {
namespace {

constexpr QByteArrayView kEndOfHeader = "\r\n\r\n";
constexpr QByteArrayView kBadRequest = "HTTP/1.1 400 Bad Request\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";

// Such a header may hold a list: "keep-alive, Upgrade" splits into "keep-alive" and " Upgrade",
// and the second part matches "upgrade" once trimmed. Comparing whole parts keeps a longer word
// that merely contains the token from matching.
bool headerListsToken(const QByteArray& value, QByteArrayView token) {
  for (const auto& part : value.split(','))
    if (part.trimmed().compare(token, Qt::CaseInsensitive) == 0) return true;
  return false;
}

// The server's working part. Qt's signals hold it weakly and keep it alive while they run, so the
// owner may drop the server from inside one of its own handlers.
class ServerCore : public std::enable_shared_from_this<ServerCore> {
 public:
  ServerCore(std::size_t maxMessageBytes, WebSocketServerHandlers handlers)
      : _root(std::make_unique<QObject>()),
        _tcp(new QTcpServer(_root.get())),
        _upgrader(new QWebSocketServer(QString(), QWebSocketServer::NonSecureMode, _root.get())),
        _handlers(std::make_shared<WebSocketServerHandlers>(std::move(handlers))),
        _maxMessageBytes(maxMessageBytes) {}
  ServerCore(const ServerCore&) = delete;  // owns the Qt servers
  ServerCore& operator=(const ServerCore&) = delete;
  ~ServerCore() { close(); }

  void start(const QHostAddress& address, std::uint16_t port) {
    if (!_tcp->listen(address, port)) throw NetworkError(toStdString(_tcp->errorString()));
    // With port 0 the system picks the port. The result is stored so that port() can still answer
    // after close has given up the Qt server.
    _port = _tcp->serverPort();
    // weak_from_this gives an empty pointer inside a constructor, which is why the signals are
    // connected here, after make_shared.
    const std::weak_ptr<ServerCore> weak = weak_from_this();
    QObject::connect(_tcp, &QTcpServer::newConnection, _tcp, [weak] {
      if (auto core = weak.lock()) core->_takeConnections();
    });
    QObject::connect(_upgrader, &QWebSocketServer::newConnection, _upgrader, [weak] {
      if (auto core = weak.lock()) core->_takeUpgraded();
    });
    QObject::connect(_upgrader, &QWebSocketServer::serverError, _upgrader, [weak](QWebSocketProtocol::CloseCode) {
      if (auto core = weak.lock()) core->_report(toStdString(core->_upgrader->errorString()));
    });
  }

  std::uint16_t port() const { return _port; }

  void close() {
    // _root is empty once the server is closed, so a second call returns before it touches _tcp,
    // which may be deleted by then.
    if (!_root) return;
    _handlers.reset();
    // The direct children are sockets not yet turned into links; _takeUpgraded has moved the
    // others away. With their signals cut, their end runs no handler any more.
    for (QTcpSocket* socket : _tcp->findChildren<QTcpSocket*>(Qt::FindDirectChildrenOnly)) {
      QObject::disconnect(socket, nullptr, nullptr, nullptr);
    }
    QObject::disconnect(_tcp, nullptr, nullptr, nullptr);
    QObject::disconnect(_upgrader, nullptr, nullptr, nullptr);
    _tcp->close();
    // Deleted on the Qt loop: close may run inside one of the servers' own signals.
    _root.release()->deleteLater();
  }

 private:
  void _report(const std::string& error) {
    // The local copy keeps the handlers alive if onError closes the server, which resets
    // _handlers.
    if (auto handlers = _handlers; handlers && handlers->onError) handlers->onError(error);
  }

  void _takeConnections() {
    const std::weak_ptr<ServerCore> weak = weak_from_this();
    // _inspect may report to a handler that closes the server, so _root is tested again before
    // each use of _tcp.
    while (_root) {
      QTcpSocket* socket = _tcp->nextPendingConnection();
      if (!socket) return;
      // Watches the socket until its header is read; deleting it ends the watch.
      auto* watch = new QObject(socket);
      // The watch is the context of the timer and of both connections, so deleting it calls off
      // the timeout too. When time runs out, abort emits disconnected and the handler below
      // deletes the socket.
      QTimer::singleShot(QtWebSocketServerFactory::kHeaderTimeoutMs, watch, [socket] { socket->abort(); });
      QObject::connect(socket, &QTcpSocket::readyRead, watch, [weak, socket, watch] {
        if (auto core = weak.lock()) core->_inspect(socket, watch);
      });
      QObject::connect(socket, &QTcpSocket::disconnected, watch, [socket] { socket->deleteLater(); });
      // Bytes that came before readyRead was connected may bring no further signal, so they are
      // looked at now.
      if (socket->bytesAvailable() > 0) _inspect(socket, watch);
    }
  }

  void _inspect(QTcpSocket* socket, QObject* watch) {
    // peek leaves the bytes in the socket, so QWebSocketServer can read the whole request itself.
    // The four extra bytes make room for the end marker: after a header of 65536 bytes it is found
    // at the end of the 65540 peeked, while more than 65536 bytes without a marker are refused.
    const QByteArray head = socket->peek(QtWebSocketServerFactory::kMaxHeaderBytes + kEndOfHeader.size());
    const auto end = head.indexOf(kEndOfHeader);
    if (end < 0 && head.size() <= QtWebSocketServerFactory::kMaxHeaderBytes) return;  // more to come
    // Ends the header phase before the socket changes hands, so later data does not come back
    // here. The watch is deleted later because this may run inside its own slot.
    QObject::disconnect(socket, nullptr, watch, nullptr);
    watch->deleteLater();
    if (end >= 0 && isWebSocketUpgradeRequest(head.left(end))) {
      _upgrader->handleConnection(socket);
      return;
    }
    socket->write(kBadRequest.data(), kBadRequest.size());
    QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    // Sends what is still buffered before closing, so the reply gets out. Deletion was connected
    // anew above because the watch's connections are gone; the state test below covers a socket
    // that is already down.
    socket->disconnectFromHost();
    if (socket->state() == QAbstractSocket::UnconnectedState) socket->deleteLater();
    // Comes last because the handler may close the server.
    _report(end >= 0 ? std::string(kNotAnUpgradeRequest) : std::string("Request header is too large"));
  }

  void _takeUpgraded() {
    // A handler may drop the server while this loop runs. The reference keeps the core alive, and
    // _upgrader stays usable because close only defers its deletion.
    auto keepAlive = shared_from_this();
    while (QWebSocket* webSocket = _upgrader->nextPendingConnection()) {
      // The link owns its TCP socket from now on: QWebSocket does not delete a socket it was handed,
      // and the server's deletion must not take it along.
      webSocket->setParent(nullptr);
      // The TCP socket behind the QWebSocket is found again by the peer's address and port.
      for (QTcpSocket* tcp : _tcp->findChildren<QTcpSocket*>(Qt::FindDirectChildrenOnly)) {
        if (tcp->peerPort() == webSocket->peerPort() && tcp->peerAddress() == webSocket->peerAddress()) {
          tcp->setParent(webSocket);
          break;
        }
      }
      limitIncomingMessages(*webSocket, _maxMessageBytes);
      auto link = std::make_shared<QtWebSocket>(webSocket);
      // A link that arrives once the server is closed is closed again as it is dropped.
      if (auto handlers = _handlers; handlers && handlers->onConnection) handlers->onConnection(std::move(link));
    }
  }

  // Parent of both Qt servers, so one deletion takes them all. Declared first because the
  // initialisers of _tcp and _upgrader use it.
  std::unique_ptr<QObject> _root;
  QTcpServer* _tcp;
  QWebSocketServer* _upgrader;
  std::shared_ptr<WebSocketServerHandlers> _handlers;
  std::size_t _maxMessageBytes;
  std::uint16_t _port = 0;
};

class QtWebSocketServer final : public WebSocketServer {
 public:
  explicit QtWebSocketServer(std::shared_ptr<ServerCore> core) : _core(std::move(core)) {}
  // A running signal handler may hold the core longer than this handle lives, so it is closed here
  // and not left to its own destructor.
  ~QtWebSocketServer() override { _core->close(); }

  std::uint16_t port() const override { return _core->port(); }
  void close() override { _core->close(); }

 private:
  std::shared_ptr<ServerCore> _core;
};

}  // namespace

bool isWebSocketUpgradeRequest(const QByteArray& header) {
  const QList<QByteArray> lines = header.split('\n');
  if (lines.isEmpty() || !lines.front().startsWith("GET ")) return false;
  bool upgrade = false;
  bool connection = false;
  for (qsizetype i = 1; i < lines.size(); ++i) {
    // Splitting at "\n" leaves a "\r" at the end of each line, which trimmed removes.
    const QByteArray line = lines[i].trimmed();
    const auto colon = line.indexOf(':');
    if (colon <= 0) continue;
    const QByteArray name = line.left(colon).trimmed().toLower();
    const QByteArray value = line.mid(colon + 1).trimmed();
    // The flags accumulate, so a header spread over several lines counts if one of them names the
    // token.
    if (name == "upgrade") upgrade = upgrade || headerListsToken(value, "websocket");
    if (name == "connection") connection = connection || headerListsToken(value, "upgrade");
  }
  return upgrade && connection;
}

std::unique_ptr<WebSocketServer> QtWebSocketServerFactory::listen(const std::string& address, std::uint16_t port,
                                                                  std::size_t maxMessageBytes,
                                                                  WebSocketServerHandlers handlers) {
  QHostAddress host;
  if (!host.setAddress(toQString(address))) throw NetworkError("Invalid bind address");
  auto core = std::make_shared<ServerCore>(maxMessageBytes, std::move(handlers));
  // If binding fails, the exception leaves from here and the core, held only by this function,
  // goes with it.
  core->start(host, port);
  return std::make_unique<QtWebSocketServer>(std::move(core));
}

}  // namespace zv
