#pragma once
// A driver of virtual monitors: each monitor it adds becomes a display of the monitor facility,
// listed there like a connected one.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/error.h"

namespace platform {

/// The mode and name a new virtual monitor gets.
struct VirtualMonitorRequest {
  std::uint32_t width = 1920;
  std::uint32_t height = 1080;
  std::uint32_t refresh_rate = 60;  // hertz
  std::string name;
  bool operator==(const VirtualMonitorRequest&) const = default;
};

class VirtualMonitorDriver {
 public:
  virtual ~VirtualMonitorDriver() = default;
  /// Adds a monitor; returns the id (`MonitorInfo::id`) its display gets.
  virtual Result<std::uint64_t> add(const VirtualMonitorRequest& request) = 0;
  /// Removes one of this driver's monitors; NotFound when `monitor` is none of them.
  virtual Result<void> remove(std::uint64_t monitor) = 0;
  /// Removes every monitor this driver added.
  virtual Result<void> remove_all() = 0;
  /// The ids of this driver's monitors that are attached to the desktop, oldest first.
  virtual Result<std::vector<std::uint64_t>> monitors() = 0;
};

/// The process's driver: the fake when use_fake_backends(); none (nullptr) on a real desktop, as
/// this system has no virtual-monitor driver there yet.
std::shared_ptr<VirtualMonitorDriver> virtual_monitor_driver();

/// Replaces the process's driver (tests inject a fake); nullptr goes back to the default.
/// Returns the replacement that was in place before, or nullptr.
std::shared_ptr<VirtualMonitorDriver> set_virtual_monitor_driver(
    std::shared_ptr<VirtualMonitorDriver> driver);

}  // namespace platform
