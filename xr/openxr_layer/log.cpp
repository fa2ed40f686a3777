#include "xr/openxr_layer/log.h"

#include "engine/ecs/log.h"

namespace openxr_layer {

std::shared_ptr<spdlog::logger> log() {
  static const auto logger = engine::ecs::module_logger("openxr_layer");
  return logger;
}

}  // namespace openxr_layer
