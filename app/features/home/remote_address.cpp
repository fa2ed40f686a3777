#include "app/features/home/remote_address.h"

#include <QHostAddress>
#include <QNetworkInterface>

namespace app::features::home {
namespace {

bool is_private(const QString& text) {
  const QHostAddress address(text);
  return address.isInSubnet(QHostAddress(QStringLiteral("10.0.0.0")), 8) ||
         address.isInSubnet(QHostAddress(QStringLiteral("172.16.0.0")), 12) ||
         address.isInSubnet(QHostAddress(QStringLiteral("192.168.0.0")), 16);
}

}  // namespace

std::vector<InterfaceAddresses> current_interfaces() {
  std::vector<InterfaceAddresses> out;
  for (const QNetworkInterface& iface : QNetworkInterface::allInterfaces()) {
    InterfaceAddresses entry;
    entry.name = iface.name();
    entry.wifi = iface.type() == QNetworkInterface::Wifi;
    entry.up = iface.flags().testFlag(QNetworkInterface::IsUp) &&
               iface.flags().testFlag(QNetworkInterface::IsRunning);
    entry.loopback = iface.flags().testFlag(QNetworkInterface::IsLoopBack);
    for (const QNetworkAddressEntry& address : iface.addressEntries()) {
      if (address.ip().protocol() == QAbstractSocket::IPv4Protocol) {
        entry.ipv4 << address.ip().toString();
      }
    }
    out.push_back(entry);
  }
  return out;
}

QString remote_device_address(const std::vector<InterfaceAddresses>& interfaces) {
  QString chosen;
  for (const auto& iface : interfaces) {
    if (iface.wifi && iface.up && !iface.ipv4.isEmpty()) {
      chosen = iface.ipv4.front();
      break;
    }
  }
  // A wired PC has no Wi-Fi address; its LAN address reaches it just as well.
  for (const auto& iface : interfaces) {
    if (!chosen.isEmpty()) break;
    if (!iface.up || iface.loopback) continue;
    for (const QString& address : iface.ipv4) {
      if (is_private(address)) {
        chosen = address;
        break;
      }
    }
  }
  // Any other address of a running interface still reaches this PC; the loopback address at
  // least serves a source on this machine ("0.0.0.0" is no address to send to).
  for (const auto& iface : interfaces) {
    if (!chosen.isEmpty()) break;
    if (iface.up && !iface.loopback && !iface.ipv4.isEmpty()) chosen = iface.ipv4.front();
  }
  if (chosen.isEmpty()) chosen = QStringLiteral("127.0.0.1");
  return chosen + QLatin1Char(':') + QString::number(kRemotePort);
}

}  // namespace app::features::home
