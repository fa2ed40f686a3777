#pragma once
// The logger of the installed-apps launcher; its log target is the module path.

#include "xr_stage/module_logger.h"

namespace xr_stage::stage_plugins::linux_app_launcher {

inline const auto& log() { return module_logger<"xr_stage::stage_plugins::linux_app_launcher">(); }

}  // namespace xr_stage::stage_plugins::linux_app_launcher
