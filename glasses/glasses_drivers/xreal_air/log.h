#pragma once
// The loggers of the XREAL Air driver, each named after its module's path.

#include <memory>

#include <spdlog/logger.h>

namespace glasses_drivers::xreal_air {

/// "glasses_drivers::xreal_air": the driver and its opening.
std::shared_ptr<spdlog::logger> log();
/// "glasses_drivers::xreal_air::imu_device": the IMU's bring-up and calibration.
std::shared_ptr<spdlog::logger> imu_log();
/// "glasses_drivers::xreal_air::util": the search for the glasses' interfaces.
std::shared_ptr<spdlog::logger> util_log();

}  // namespace glasses_drivers::xreal_air
