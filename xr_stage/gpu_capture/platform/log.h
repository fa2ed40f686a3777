#pragma once
// The logger of the capture worker and its GPU device; its log target is the module path.

#include "xr_stage/module_logger.h"

namespace xr_stage::gpu_capture::platform {

inline const auto& log() { return module_logger<"xr_stage::gpu_capture::platform">(); }

}  // namespace xr_stage::gpu_capture::platform
