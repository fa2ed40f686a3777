#pragma once
// The module's logger; its name is the module path.

#include "app/core/logging/module_log.h"

namespace app::features::game_mode {

inline std::shared_ptr<spdlog::logger> log() {
  return core::logging::module_logger("app::features::game_mode");
}

}  // namespace app::features::game_mode
