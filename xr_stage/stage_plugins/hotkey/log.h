#pragma once
// The logger of the hotkey module; its log target is the module path.

#include "xr_stage/module_logger.h"

namespace xr_stage::stage_plugins::hotkey {

inline const auto& log() { return module_logger<"xr_stage::stage_plugins::hotkey">(); }

}  // namespace xr_stage::stage_plugins::hotkey
