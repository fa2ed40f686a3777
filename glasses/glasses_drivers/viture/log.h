#pragma once
// The loggers of the VITURE drivers, each named after its module's path.

#include <memory>

#include <spdlog/logger.h>

namespace glasses_drivers::viture {

/// "glasses_drivers::viture": the device wrapper and the choice among the drivers.
std::shared_ptr<spdlog::logger> log();
/// "glasses_drivers::viture::viture_custom": the own-HID driver.
std::shared_ptr<spdlog::logger> custom_log();
/// "glasses_drivers::viture::viture_official": the SDK driver, its library search and the
/// statistics registration.
std::shared_ptr<spdlog::logger> official_log();
/// "glasses_drivers::viture::viture_bridge::viture_bridge_client": the helper-process driver.
std::shared_ptr<spdlog::logger> bridge_client_log();

}  // namespace glasses_drivers::viture
