#pragma once
// The loggers of the library's exported entry points, one per module: the log target is the module
// path.

#include "shared/common_kox/logging/module_logger.h"

namespace native_core {

inline const auto& exports_log() {
  return common_kox::logging::module_logger<"native_core::exports">();
}

}  // namespace native_core
