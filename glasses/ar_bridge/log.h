#pragma once
// The loggers of the bridge between a glasses driver and the pose readers, one per module: the log
// target is the module path.

#include "shared/common_kox/logging/module_logger.h"

namespace ar_bridge {

inline const auto& native_log() {
  return common_kox::logging::module_logger<"ar_bridge::native">();
}
inline const auto& fusion_data_log() {
  return common_kox::logging::module_logger<"ar_bridge::fusion_data">();
}
inline const auto& calibration_log() {
  return common_kox::logging::module_logger<"ar_bridge::calibration">();
}

}  // namespace ar_bridge
