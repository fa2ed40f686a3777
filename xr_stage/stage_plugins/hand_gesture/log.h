#pragma once
// The logger of the hand-gesture module; its log target is the module path.

#include "xr_stage/module_logger.h"

namespace xr_stage::stage_plugins::hand_gesture {

inline const auto& log() { return module_logger<"xr_stage::stage_plugins::hand_gesture">(); }

}  // namespace xr_stage::stage_plugins::hand_gesture
