#pragma once
// The monitor facility on an X server with RandR 1.3 or later.

#include <memory>
#include <string>

#include "platform/monitors.h"

namespace platform::xrandr {

/// The facility on the X display `display_name` ("" for $DISPLAY). Every call opens its own
/// connection, so the facility keeps no state and survives a restarted server.
std::shared_ptr<MonitorFacility> make_monitor_facility(std::string display_name = {});

}  // namespace platform::xrandr
