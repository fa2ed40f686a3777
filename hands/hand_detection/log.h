#pragma once
// The loggers of the hand detection, one per module: the log target is the module path.

#include "shared/common_kox/logging/module_logger.h"

namespace hand_detection {

inline const auto& camera_log() {
  return common_kox::logging::module_logger<"hand_detection::camera">();
}
inline const auto& detector_log() {
  return common_kox::logging::module_logger<"hand_detection::detector">();
}

}  // namespace hand_detection
