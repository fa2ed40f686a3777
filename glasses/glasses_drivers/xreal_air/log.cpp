#include "glasses/glasses_drivers/xreal_air/log.h"

#include "shared/common_kox/logging/logging.h"

namespace glasses_drivers::xreal_air {

std::shared_ptr<spdlog::logger> log() {
  return common_kox::logging::logger("glasses_drivers::xreal_air");
}

std::shared_ptr<spdlog::logger> imu_log() {
  return common_kox::logging::logger("glasses_drivers::xreal_air::imu_device");
}

std::shared_ptr<spdlog::logger> util_log() {
  return common_kox::logging::logger("glasses_drivers::xreal_air::util");
}

}  // namespace glasses_drivers::xreal_air
