#include "native_core/virtual_display/display_identification.h"

#include "native_core/virtual_display/edid.h"
#include "platform/linux/xrandr_virtual_areas.h"
#include "shared/common_kox/data/common_monitor_handler.h"

namespace native_core::virtual_display {

using common_kox::data::display_id;

IdentificationMap collect_virtual_monitor_ids(platform::MonitorFacility& facility) {
  IdentificationMap map;
  auto monitors = facility.monitors();
  if (!monitors) return map;
  for (const auto& monitor : *monitors) {
    auto edid = facility.edid(monitor.id);
    // Where the server had no spare output, the monitor is an area without EDID, named for its id.
    auto serial = edid ? virtual_monitor_serial(*edid)
                       : platform::xrandr::virtual_area_id(monitor.device_name);
    if (serial) map[*serial] = display_id(monitor.id);
  }
  return map;
}

std::optional<std::string> display_device_name(platform::MonitorFacility& facility,
                                               std::uint32_t id) {
  auto monitors = facility.monitors();
  if (!monitors) return std::nullopt;
  for (const auto& monitor : *monitors) {
    if (display_id(monitor.id) == id) return monitor.device_name;
  }
  return std::nullopt;
}

bool set_display_mode(platform::MonitorFacility& facility, const std::string& device,
                      std::uint32_t width, std::uint32_t height, std::uint32_t refresh_rate) {
  auto configurator = facility.display_configurator();
  return configurator && configurator->set_mode(device, width, height, refresh_rate).has_value();
}

}  // namespace native_core::virtual_display
