#pragma once
// The loggers of the XREAL Air driver, one per module: the log target is the module path.

#include "shared/common_kox/logging/module_logger.h"

namespace glasses_drivers::xreal_air {

/// The driver and its opening.
inline const auto& log() {
  return common_kox::logging::module_logger<"glasses_drivers::xreal_air">();
}
/// The IMU's bring-up and calibration.
inline const auto& imu_log() {
  return common_kox::logging::module_logger<"glasses_drivers::xreal_air::imu_device">();
}
/// The search for the glasses' interfaces.
inline const auto& util_log() {
  return common_kox::logging::module_logger<"glasses_drivers::xreal_air::util">();
}

}  // namespace glasses_drivers::xreal_air
