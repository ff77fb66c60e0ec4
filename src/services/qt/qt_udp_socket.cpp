/*
 * Sends and receives UDP datagrams through a QUdpSocket that is bound and configured before it is
 * handed over. Incoming datagrams travel from Qt's readyRead signal through a shared Delivery
 * record to the one current listener. Closing marks that record, which stops a delivery loop
 * already running, and leaves the deletion of the QUdpSocket to the Qt loop. Failures to bind,
 * configure or send are thrown as NetworkError.
 */
#include "services/qt/qt_udp_socket.h"

#include <QHostAddress>
#include <QNetworkDatagram>
#include <QUdpSocket>

#include <cerrno>
#include <cstring>
#include <functional>
#include <string>
#include <utility>

#include "services/qt/qt_text.h"

#ifdef Q_OS_WIN
#include <winsock2.h>
#include <ws2tcpip.h>
#else
#include <netinet/in.h>
#include <sys/socket.h>
#endif

namespace zv {
namespace {

void setSocketOption(qintptr descriptor, int level, int name, int value, const char* what) {
#ifdef Q_OS_WIN
  // The branches differ only in types: Winsock takes a SOCKET and a char pointer, POSIX an int and
  // a void pointer.
  const bool ok = ::setsockopt(static_cast<SOCKET>(descriptor), level, name, reinterpret_cast<const char*>(&value),
                               sizeof(value)) == 0;
#else
  const bool ok = ::setsockopt(static_cast<int>(descriptor), level, name, &value, sizeof(value)) == 0;
#endif
  if (!ok) throw NetworkError(std::string("Could not set ") + what + ": " + std::strerror(errno));
}

// IPv4 senders seen through a dual-stack socket come as "::ffff:a.b.c.d"; they are shown plainly.
std::string addressText(const QHostAddress& address) {
  bool isV4 = false;
  const quint32 v4 = address.toIPv4Address(&isV4);
  return toStdString(isV4 ? QHostAddress(v4).toString() : address.toString());
}

// What the socket's Qt signal holds: it outlives the UdpSocket while a delivery runs, so the owner
// may close or drop the socket from inside its own listener.
struct Delivery {
  std::shared_ptr<std::function<void(const Datagram&)>> listener;
  // Number of the latest listen call. A subscription may clear the listener only while its own
  // number is still the latest.
  std::uint64_t listenerId = 0;
  // Set once and never cleared: it ends the delivery loop and makes send throw.
  bool closed = false;
};

class QtUdpSocket final : public UdpSocket {
 public:
  explicit QtUdpSocket(QUdpSocket* socket) : _socket(socket), _delivery(std::make_shared<Delivery>()) {
    QObject::connect(socket, &QUdpSocket::readyRead, socket, [socket, delivery = _delivery] {
      // One signal can stand for several datagrams, so the queue is drained here. The flag is
      // tested first in each round because the listener may have closed the socket in the round
      // before.
      while (!delivery->closed && socket->hasPendingDatagrams()) {
        const QNetworkDatagram datagram = socket->receiveDatagram();
        // This copy keeps the function alive while it runs, even if it cancels its own
        // subscription or installs another listener.
        auto listener = delivery->listener;
        if (!listener) continue;  // nobody listens: lost, as UDP allows
        (*listener)(Datagram{datagram.data().toStdString(), addressText(datagram.senderAddress()),
                             static_cast<std::uint16_t>(datagram.senderPort())});
      }
    });
  }
  QtUdpSocket(const QtUdpSocket&) = delete;  // owns its QUdpSocket
  QtUdpSocket& operator=(const QtUdpSocket&) = delete;
  ~QtUdpSocket() override { close(); }

  Subscription listen(std::function<void(const Datagram&)> onDatagram) override {
    // A new listener replaces the one before. If the first call got id 1 and the second id 2,
    // cancelling the first subscription afterwards finds 2 and leaves the second listener in
    // place. The weak pointer lets a subscription outlive the socket.
    const auto id = ++_delivery->listenerId;
    _delivery->listener = std::make_shared<std::function<void(const Datagram&)>>(std::move(onDatagram));
    return Subscription([weak = std::weak_ptr<Delivery>(_delivery), id] {
      if (auto delivery = weak.lock(); delivery && delivery->listenerId == id) delivery->listener.reset();
    });
  }

  void send(std::string_view payload, const std::string& address, std::uint16_t port) override {
    if (_delivery->closed) throw NetworkError("The socket is closed");
    QHostAddress destination;
    // setAddress parses literal addresses and looks up no names, so a host name is refused here.
    if (!destination.setAddress(toQString(address))) throw NetworkError("Invalid address");
    const auto written = _socket->writeDatagram(payload.data(), static_cast<qint64>(payload.size()), destination, port);
    if (written < 0) throw NetworkError(toStdString(_socket->errorString()));
  }

  std::uint16_t localPort() const override { return _socket->localPort(); }

  void close() override {
    // Makes close repeatable: the destructor calls it again after an explicit close, when the
    // QUdpSocket may already be deleted.
    if (_delivery->closed) return;
    _delivery->closed = true;
    _delivery->listener.reset();
    _socket->close();
    // Deleted on the Qt loop: close may run inside the socket's own signal.
    _socket->deleteLater();
  }

 private:
  QUdpSocket* _socket;
  std::shared_ptr<Delivery> _delivery;
};

}  // namespace

std::unique_ptr<UdpSocket> QtUdpSocketFactory::open(const UdpSocketOptions& options) {
  QHostAddress address;
  if (!address.setAddress(toQString(options.bindAddress))) throw NetworkError("Invalid bind address");
  // Until the release at the end, a throw below destroys the socket and gives up its port.
  auto socket = std::make_unique<QUdpSocket>();
  const auto mode = options.reuseAddress ? QAbstractSocket::ShareAddress | QAbstractSocket::ReuseAddressHint
                                         : QAbstractSocket::DefaultForPlatform;
  if (!socket->bind(address, options.port, mode)) throw NetworkError(toStdString(socket->errorString()));
  // The descriptor exists once bind has created the system socket, hence the options after it and
  // not before.
  const auto descriptor = socket->socketDescriptor();
  const bool isV6 = address.protocol() == QAbstractSocket::IPv6Protocol;
  if (options.timeToLive) {
    if (isV6) {
      setSocketOption(descriptor, IPPROTO_IPV6, IPV6_UNICAST_HOPS, *options.timeToLive, "the hop limit");
    } else {
      setSocketOption(descriptor, IPPROTO_IP, IP_TTL, *options.timeToLive, "the time-to-live");
    }
  }
  setSocketOption(descriptor, SOL_SOCKET, SO_BROADCAST, options.broadcast ? 1 : 0, "the broadcast permission");
  return std::make_unique<QtUdpSocket>(socket.release());
}

}  // namespace zv
