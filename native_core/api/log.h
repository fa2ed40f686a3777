#pragma once
// The loggers of the bridged calls without a service object, one per module: the log target is the
// module path.

#include "shared/common_kox/logging/module_logger.h"

namespace native_core::api {

inline const auto& orvel_xr_log() {
  return common_kox::logging::module_logger<"native_core::api::orvel_xr">();
}
inline const auto& run_as_admin_log() {
  return common_kox::logging::module_logger<"native_core::api::run_as_admin">();
}

}  // namespace native_core::api
