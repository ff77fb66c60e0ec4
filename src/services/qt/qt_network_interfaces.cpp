/*
 * Takes a new snapshot of the network interfaces on each call and copies it into plain structs, so
 * callers need no Qt types. Nothing is filtered out: an interface that is down is listed too, and
 * one without addresses has an empty list.
 */
#include "services/qt/qt_network_interfaces.h"

#include <QNetworkInterface>

#include "services/qt/qt_text.h"

namespace zv {

std::vector<NetworkInterfaceInfo> QtNetworkInterfaces::list() const {
  std::vector<NetworkInterfaceInfo> interfaces;
  for (const QNetworkInterface& entry : QNetworkInterface::allInterfaces()) {
    NetworkInterfaceInfo info{.name = toStdString(entry.name()),
                              .isLoopback = entry.flags().testFlag(QNetworkInterface::IsLoopBack),
                              .addresses = {}};
    for (const QNetworkAddressEntry& address : entry.addressEntries()) {
      const QHostAddress ip = address.ip();
      info.addresses.push_back(
          {.ip = toStdString(ip.toString()), .isLoopback = ip.isLoopback(), .isLinkLocal = ip.isLinkLocal()});
    }
    interfaces.push_back(std::move(info));
  }
  return interfaces;
}

}  // namespace zv
