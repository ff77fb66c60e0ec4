#pragma once

#include <vector>

#include "core/platform/network_interfaces.h"

namespace zv {

// The machine's interfaces as QNetworkInterface lists them.
class QtNetworkInterfaces final : public NetworkInterfaces {
 public:
  std::vector<NetworkInterfaceInfo> list() const override;
};

}  // namespace zv
