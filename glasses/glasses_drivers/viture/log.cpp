#include "glasses/glasses_drivers/viture/log.h"

#include "shared/common_kox/logging/logging.h"

namespace glasses_drivers::viture {

std::shared_ptr<spdlog::logger> log() {
  return common_kox::logging::logger("glasses_drivers::viture");
}

std::shared_ptr<spdlog::logger> custom_log() {
  return common_kox::logging::logger("glasses_drivers::viture::viture_custom");
}

std::shared_ptr<spdlog::logger> official_log() {
  return common_kox::logging::logger("glasses_drivers::viture::viture_official");
}

std::shared_ptr<spdlog::logger> bridge_client_log() {
  return common_kox::logging::logger(
      "glasses_drivers::viture::viture_bridge::viture_bridge_client");
}

}  // namespace glasses_drivers::viture
