#pragma once
// The logger of the input controller module; its log target is the module path.

#include "xr_stage/module_logger.h"

namespace xr_stage::stage_plugins::input_controller {

inline const auto& log() { return module_logger<"xr_stage::stage_plugins::input_controller">(); }

}  // namespace xr_stage::stage_plugins::input_controller
