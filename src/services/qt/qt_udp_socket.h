#pragma once

#include <memory>

#include "core/platform/udp_socket.h"

namespace zv {

// UDP sockets over QUdpSocket. Address reuse maps to Qt's shared binding; the time-to-live and the
// broadcast permission are set on the system socket.
class QtUdpSocketFactory final : public UdpSocketFactory {
 public:
  std::unique_ptr<UdpSocket> open(const UdpSocketOptions& options) override;
};

}  // namespace zv
