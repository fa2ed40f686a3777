#include "native_core/api/services/virtual_display_platform_driver.h"

#include <algorithm>
#include <thread>

#include "platform/monitors.h"
#include "shared/common_kox/console.h"
#include "shared/common_kox/data/common_monitor_handler.h"

namespace native_core::api::services {
namespace {

using common_kox::data::display_id;

Removal failed_notify(const platform::Error& error) {
  common_kox::print_line("Failed to notify monitor: " + error.text);
  return tl::unexpected(error.text);
}

}  // namespace

DriverConnection connect_platform_virtual_display_driver() {
  auto monitors = platform::virtual_monitor_driver();
  if (!monitors) return tl::unexpected(std::string("No virtual display driver on this system"));
  return std::make_unique<PlatformVirtualDisplayDriver>(std::move(monitors));
}

PlatformVirtualDisplayDriver::PlatformVirtualDisplayDriver(
    std::shared_ptr<platform::VirtualMonitorDriver> monitors, Timing timing)
    : monitors_(std::move(monitors)), timing_(timing) {}

bool PlatformVirtualDisplayDriver::desktop_shows(std::uint64_t monitor) const {
  auto listed = platform::monitor_facility()->monitors();
  return listed && std::any_of(listed->begin(), listed->end(),
                               [&](const platform::MonitorInfo& m) { return m.id == monitor; });
}

std::optional<VirtualDisplayResult> PlatformVirtualDisplayDriver::add(
    const VirtualDisplayConfig& config) {
  auto added = monitors_->add({config.width, config.height, config.refresh_rate, config.name});
  if (!added) {
    common_kox::print_line("Failed to add monitor: " + added.error().text);
    return std::nullopt;
  }
  // The first look is at once; the monitor stays with the driver when it never shows.
  const auto deadline = std::chrono::steady_clock::now() + timing_.identify;
  while (!desktop_shows(*added)) {
    if (std::chrono::steady_clock::now() >= deadline) return std::nullopt;
    std::this_thread::sleep_for(timing_.poll);
  }
  return VirtualDisplayResult{display_id(*added), display_id(*added)};
}

Removal PlatformVirtualDisplayDriver::remove_all() {
  auto removed = monitors_->remove_all();
  if (!removed) return failed_notify(removed.error());
  return {};
}

Removal PlatformVirtualDisplayDriver::remove(std::uint32_t id) {
  auto listed = monitors_->monitors();
  if (!listed) return failed_notify(listed.error());
  auto found = std::find_if(listed->begin(), listed->end(),
                            [&](std::uint64_t monitor) { return display_id(monitor) == id; });
  if (found == listed->end()) {
    common_kox::print_line("Display not found");
    return {};
  }
  auto removed = monitors_->remove(*found);
  if (!removed) return failed_notify(removed.error());
  return {};
}

std::vector<std::uint32_t> PlatformVirtualDisplayDriver::ids() {
  std::vector<std::uint32_t> ids;
  auto listed = monitors_->monitors();
  if (!listed) {
    common_kox::print_line("Failed to list monitors: " + listed.error().text);
    return ids;
  }
  for (auto monitor : *listed) ids.push_back(display_id(monitor));
  return ids;
}

}  // namespace native_core::api::services
