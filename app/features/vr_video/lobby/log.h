#pragma once
// The module's logger; its name is the module path.

#include "app/core/logging/module_log.h"

namespace app::features::vr_video::lobby {

inline std::shared_ptr<spdlog::logger> log() {
  return core::logging::module_logger("app::features::vr_video::lobby");
}

}  // namespace app::features::vr_video::lobby
