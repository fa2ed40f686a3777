#pragma once
// The module's logger; its name is the module path.

#include "app/core/logging/module_log.h"

namespace app::features::home {

inline std::shared_ptr<spdlog::logger> log() {
  return core::logging::module_logger("app::features::home");
}

}  // namespace app::features::home
