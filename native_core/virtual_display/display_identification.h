#pragma once
// Which system display shows which of the driver's monitors: the driver writes each monitor's
// id into its EDID's serial number, and the displays' EDIDs are read back from the monitor
// facility; a monitor shown on an area without an output carries its id in its name instead.
// Nothing is cached; each map is built afresh.

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>

#include "platform/monitors.h"

namespace native_core::virtual_display {

/// Driver monitor id to display id (`display_id` of `MonitorInfo::id`).
using IdentificationMap = std::unordered_map<std::uint32_t, std::uint32_t>;

/// Every current display whose EDID is one of our driver's, under its serial, and every area
/// monitor of our driver's under its id; of two with one id the later in the facility's order.
/// A listing that fails gives an empty map.
IdentificationMap collect_virtual_monitor_ids(platform::MonitorFacility& facility);

/// The name the configurator knows the display by, or none when no display has this id.
std::optional<std::string> display_device_name(platform::MonitorFacility& facility,
                                               std::uint32_t display_id);

/// Whether the display took the mode.
bool set_display_mode(platform::MonitorFacility& facility, const std::string& device,
                      std::uint32_t width, std::uint32_t height, std::uint32_t refresh_rate);

}  // namespace native_core::virtual_display
