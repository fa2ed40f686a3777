#pragma once
// The address a remote head-pose source uses to reach this PC: the Wi-Fi interface's IPv4
// address, else the first private IPv4 address of a wired interface that is up, else another
// non-loopback IPv4 address, else the loopback address; with port 4242.

#include <QString>
#include <QStringList>

#include <vector>

namespace app::features::home {

inline constexpr int kRemotePort = 4242;

/// One network interface as the address choice sees it.
struct InterfaceAddresses {
  QString name;
  bool wifi = false;
  bool up = false;
  bool loopback = false;
  QStringList ipv4;  // dotted quads
};

/// The interfaces of this machine now.
std::vector<InterfaceAddresses> current_interfaces();

/// "address:4242"; "127.0.0.1:4242" when no other interface has an address.
QString remote_device_address(const std::vector<InterfaceAddresses>& interfaces);

}  // namespace app::features::home
