#include "engine/ecs/log.h"

#include "shared/common_kox/logging/logging.h"

namespace engine::ecs {

std::shared_ptr<spdlog::logger> module_logger(const std::string& name) {
  return common_kox::logging::logger(name);
}

}  // namespace engine::ecs
