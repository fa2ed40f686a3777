#pragma once
// The loggers of the passthrough modules; each log target is the module path.

#include "xr_stage/module_logger.h"

namespace xr_stage::stage_plugins::passthrough {

inline const auto& log() { return module_logger<"xr_stage::stage_plugins::passthrough">(); }

/// Hand tracking's own messages (the detector build).
inline const auto& hand_tracking_log() {
  return module_logger<"xr_stage::stage_plugins::passthrough_hand_tracking">();
}

}  // namespace xr_stage::stage_plugins::passthrough
