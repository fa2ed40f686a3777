#pragma once
// The loggers of the RayNeo driver, one per module: the log target is the module path.

#include "shared/common_kox/logging/module_logger.h"

namespace glasses_drivers::rayneo {

inline const auto& log() { return common_kox::logging::module_logger<"glasses_drivers::rayneo">(); }

}  // namespace glasses_drivers::rayneo
