#pragma once

#include <QTcpServer>
#include <QTcpSocket>

#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace zv::test {

// A line-by-line link between two processes of the real-window suites over a loopback socket: the
// way two games on one display take turns with the one pointer and tell each other what they see.
// Lines arrive while the Qt events are handled; `take` hands them over in order.
class PeerLink final {
 public:
  // The first end: listens on 127.0.0.1 at a free port until the other end connects.
  static std::unique_ptr<PeerLink> listen();
  // The other end: connects to that port, waiting for at most `timeoutMs` of real time.
  static std::unique_ptr<PeerLink> connectTo(std::uint16_t port, int timeoutMs);

  PeerLink() = default;
  // The socket's handlers point at this link.
  PeerLink(const PeerLink&) = delete;
  PeerLink& operator=(const PeerLink&) = delete;
  ~PeerLink();

  // The listening end's port.
  std::uint16_t port() const;
  // The listening end, once the other end has connected.
  bool isConnected() const;
  // Sends one line (without its line break).
  void send(std::string_view line);
  // The oldest line not taken yet.
  std::optional<std::string> take();

 private:
  void _adopt(QTcpSocket* socket);
  void _read();

  std::unique_ptr<QTcpServer> _server;
  QTcpSocket* _socket = nullptr;
  std::unique_ptr<QTcpSocket> _ownSocket;
  std::string _partial;
  std::deque<std::string> _lines;
};

}  // namespace zv::test
