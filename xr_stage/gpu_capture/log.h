#pragma once
// The logger of desktop capture; its log target is the module path.

#include "xr_stage/module_logger.h"

namespace xr_stage::gpu_capture {

inline const auto& log() { return module_logger<"xr_stage::gpu_capture">(); }

}  // namespace xr_stage::gpu_capture
