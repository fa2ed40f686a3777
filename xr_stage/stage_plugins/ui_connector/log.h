#pragma once
// The logger of the UI link module; its log target is the module path.

#include "xr_stage/module_logger.h"

namespace xr_stage::stage_plugins::ui_connector {

inline const auto& log() { return module_logger<"xr_stage::stage_plugins::ui_connector">(); }

}  // namespace xr_stage::stage_plugins::ui_connector
