#pragma once
// The loggers of the VITURE drivers, one per module: the log target is the module path.

#include "shared/common_kox/logging/module_logger.h"

namespace glasses_drivers::viture {

/// The device wrapper and the choice among the drivers.
inline const auto& log() { return common_kox::logging::module_logger<"glasses_drivers::viture">(); }
/// The own-HID driver.
inline const auto& custom_log() {
  return common_kox::logging::module_logger<"glasses_drivers::viture::viture_custom">();
}
/// The SDK driver, its library search and the statistics registration.
inline const auto& official_log() {
  return common_kox::logging::module_logger<"glasses_drivers::viture::viture_official">();
}
/// The helper-process driver.
inline const auto& bridge_client_log() {
  return common_kox::logging::module_logger<
      "glasses_drivers::viture::viture_bridge::viture_bridge_client">();
}

}  // namespace glasses_drivers::viture
