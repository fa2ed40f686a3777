#pragma once
// The loggers of the generated call table, one per module: the log target is the module path.

#include "shared/common_kox/logging/module_logger.h"

namespace native_core::bridge_generated {

inline const auto& log() {
  return common_kox::logging::module_logger<"native_core::bridge_generated">();
}

}  // namespace native_core::bridge_generated
