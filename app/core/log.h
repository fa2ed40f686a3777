#pragma once
// The module's logger; its name is the module path.

#include "app/core/logging/module_log.h"

namespace app::core {

inline std::shared_ptr<spdlog::logger> log() { return core::logging::module_logger("app::core"); }

}  // namespace app::core
