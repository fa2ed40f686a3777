#pragma once
// The module's logger; its name is the module path.

#include "app/core/logging/module_log.h"

namespace app::features::webxr_browser {

inline std::shared_ptr<spdlog::logger> log() {
  return core::logging::module_logger("app::features::webxr_browser");
}

}  // namespace app::features::webxr_browser
