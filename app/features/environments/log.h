#pragma once
// The module's logger; its name is the module path.

#include "app/core/logging/module_log.h"

namespace app::features::environments {

inline std::shared_ptr<spdlog::logger> log() {
  return core::logging::module_logger("app::features::environments");
}

}  // namespace app::features::environments
