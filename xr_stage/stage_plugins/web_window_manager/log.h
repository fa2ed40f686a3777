#pragma once
// The logger of the web-app windows; its log target is the module path.

#include "xr_stage/module_logger.h"

namespace xr_stage::stage_plugins::web_window_manager {

inline const auto& log() { return module_logger<"xr_stage::stage_plugins::web_window_manager">(); }

}  // namespace xr_stage::stage_plugins::web_window_manager
