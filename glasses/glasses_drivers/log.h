#pragma once
// The loggers of the glasses drivers' common parts, one per module: the log target is the module
// path.

#include "shared/common_kox/logging/module_logger.h"

namespace glasses_drivers {

inline const auto& opening_log() { return common_kox::logging::module_logger<"glasses_drivers">(); }
inline const auto& hid_future_log() {
  return common_kox::logging::module_logger<"glasses_drivers::hid_future">();
}
inline const auto& hid_manager_log() {
  return common_kox::logging::module_logger<"glasses_drivers::hid_manager">();
}
inline const auto& opentrack_source_log() {
  return common_kox::logging::module_logger<"glasses_drivers::opentrack_source">();
}

}  // namespace glasses_drivers
