#pragma once
// The loggers of the common library, one per module: the log target is the module path.

#include "shared/common_kox/logging/module_logger.h"

namespace common_kox {

inline const auto& storage_manager_log() {
  return logging::module_logger<"common_kox::storage_manager">();
}
inline const auto& common_monitor_handler_log() {
  return logging::module_logger<"common_kox::data::common_monitor_handler">();
}
inline const auto& windows_follow_monitors_log() {
  return logging::module_logger<"common_kox::data::windows_follow_monitors">();
}

}  // namespace common_kox
