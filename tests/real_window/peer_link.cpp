/*
 * Carries newline-ended text between two processes over a loopback TCP socket. Both factories lead
 * to `_adopt`, the listening one only once a peer connects; from then on `_read` cuts incoming
 * bytes into `_lines`, and `take` empties that queue from the front. Accepting happens in a Qt
 * signal handler, so the listening end has no peer until its events are processed.
 */
#include "real_window/peer_link.h"

#include <QHostAddress>

#include <utility>

namespace zv::test {

std::unique_ptr<PeerLink> PeerLink::listen() {
  auto link = std::make_unique<PeerLink>();
  link->_server = std::make_unique<QTcpServer>();
  if (!link->_server->listen(QHostAddress::LocalHost, 0)) return nullptr;
  // The handler keeps the link's heap address, which stays the same when the returned unique_ptr
  // changes hands.
  PeerLink* self = link.get();
  QObject::connect(self->_server.get(), &QTcpServer::newConnection, [self] {
    QTcpSocket* socket = self->_server->nextPendingConnection();
    if (socket == nullptr) return;
    // A second connection is nobody this journey knows.
    if (self->_socket != nullptr) {
      socket->abort();
      socket->deleteLater();
      return;
    }
    self->_adopt(socket);
  });
  return link;
}

std::unique_ptr<PeerLink> PeerLink::connectTo(std::uint16_t port, int timeoutMs) {
  auto link = std::make_unique<PeerLink>();
  link->_ownSocket = std::make_unique<QTcpSocket>();
  link->_ownSocket->connectToHost(QHostAddress::LocalHost, port);
  if (!link->_ownSocket->waitForConnected(timeoutMs)) return nullptr;
  link->_adopt(link->_ownSocket.get());
  return link;
}

PeerLink::~PeerLink() {
  if (_socket != nullptr) {
    // Handlers go first, since the readyRead one captures this link.
    QObject::disconnect(_socket, nullptr, nullptr, nullptr);
    _socket->flush();
    if (_socket != _ownSocket.get()) _socket->deleteLater();
  }
}

std::uint16_t PeerLink::port() const { return _server ? _server->serverPort() : 0; }

bool PeerLink::isConnected() const { return _socket != nullptr && _socket->state() == QAbstractSocket::ConnectedState; }

void PeerLink::send(std::string_view line) {
  if (_socket == nullptr) return;
  std::string framed(line);
  framed += '\n';
  _socket->write(framed.data(), static_cast<qint64>(framed.size()));
  _socket->flush();
}

std::optional<std::string> PeerLink::take() {
  _read();
  if (_lines.empty()) return std::nullopt;
  std::string line = std::move(_lines.front());
  _lines.pop_front();
  return line;
}

void PeerLink::_adopt(QTcpSocket* socket) {
  _socket = socket;
  _socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
  QObject::connect(_socket, &QTcpSocket::readyRead, [this] { _read(); });
  // Bytes that came in before the handler was connected would otherwise wait for the next
  // readyRead.
  _read();
}

void PeerLink::_read() {
  if (_socket == nullptr) return;
  const QByteArray bytes = _socket->readAll();
  for (const char c : bytes) {
    if (c == '\n') {
      // Given "ab\ncd", "ab" is queued and "cd" stays in `_partial` until its line break comes.
      _lines.push_back(std::move(_partial));
      _partial.clear();
    } else {
      _partial += c;
    }
  }
}

}  // namespace zv::test
