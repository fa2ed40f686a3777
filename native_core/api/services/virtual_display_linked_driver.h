#pragma once
// The virtual display driver reached over its socket: monitors are added, listed and removed
// through the driver link, and each is recognised among the system's displays by its EDID.

#include <chrono>
#include <memory>

#include "native_core/api/services/virtual_display.h"
#include "native_core/virtual_display/driver_link.h"
#include "platform/monitors.h"

namespace native_core::api::services {

struct LinkedDriverTiming {
  std::chrono::milliseconds identify{5000};  // how long an added display may take to show
  std::chrono::milliseconds poll{100};
};

class LinkedVirtualDisplayDriver final : public VirtualDisplayDriver {
 public:
  using Timing = LinkedDriverTiming;

  /// `desktop` is the monitor facility the driver's displays appear in; none is the process's.
  LinkedVirtualDisplayDriver(virtual_display::DriverLink link,
                             std::shared_ptr<platform::MonitorFacility> desktop = nullptr,
                             Timing timing = {});

  std::optional<VirtualDisplayResult> add(const VirtualDisplayConfig& config) override;
  Removal remove_all() override;
  Removal remove(std::uint32_t display_id) override;
  std::vector<std::uint32_t> ids() override;
  bool broken() override;

  const virtual_display::DriverLink& link() const { return link_; }

 private:
  platform::MonitorFacility& desktop();
  Removal notify_or_report();
  // Takes a monitor whose add failed out again, so that it leaves nothing behind.
  void withdraw(std::uint32_t id);

  virtual_display::DriverLink link_;
  std::shared_ptr<platform::MonitorFacility> desktop_;
  Timing timing_;
};

/// The modes every new virtual monitor offers, plus the requested size when it is none of them.
std::vector<virtual_display::DriverMode> virtual_monitor_modes(std::uint32_t width,
                                                               std::uint32_t height,
                                                               std::uint32_t refresh_rate);

/// The driver's socket: $XDG_RUNTIME_DIR/virtualdisplaydriver, or in our private runtime folder.
platform::Result<std::string> virtual_display_driver_socket();

}  // namespace native_core::api::services
