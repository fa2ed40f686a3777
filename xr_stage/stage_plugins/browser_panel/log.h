#pragma once
// The logger of the browser panel module; its log target is the module path.

#include "xr_stage/module_logger.h"

namespace xr_stage::stage_plugins::browser_panel {

inline const auto& log() { return module_logger<"xr_stage::stage_plugins::browser_panel">(); }

}  // namespace xr_stage::stage_plugins::browser_panel
