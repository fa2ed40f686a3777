#pragma once
// The logger of the icon and label drawings; its log target is the module path.

#include "xr_stage/module_logger.h"

namespace xr_stage::stage_plugins::app_icons {

inline const auto& log() { return module_logger<"xr_stage::stage_plugins::app_icons">(); }

}  // namespace xr_stage::stage_plugins::app_icons
