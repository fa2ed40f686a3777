#pragma once
// The loggers of the byte-level call layer, one per module: the log target is the module path.

#include "shared/common_kox/logging/module_logger.h"

namespace native_core::bridge {

inline const auto& dispatch_log() {
  return common_kox::logging::module_logger<"native_core::bridge::dispatch">();
}
inline const auto& post_log() {
  return common_kox::logging::module_logger<"native_core::bridge::post">();
}

}  // namespace native_core::bridge
