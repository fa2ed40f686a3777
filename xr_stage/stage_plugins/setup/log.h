#pragma once
// The logger of the setup module; its log target is the module path.

#include "xr_stage/module_logger.h"

namespace xr_stage::stage_plugins::setup {

inline const auto& log() { return module_logger<"xr_stage::stage_plugins::setup">(); }

}  // namespace xr_stage::stage_plugins::setup
