#pragma once
// The loggers of the plugins of this folder, one per module: the log target is the module path.

#include "xr_stage/module_logger.h"

namespace xr_stage::stage_plugins {

inline const auto& glasses_manager_log() {
  return module_logger<"xr_stage::stage_plugins::glasses_manager">();
}
inline const auto& popup_log() { return module_logger<"xr_stage::stage_plugins::popup">(); }
inline const auto& resource_register_log() {
  return module_logger<"xr_stage::stage_plugins::resource_register">();
}
inline const auto& shutdown_log() { return module_logger<"xr_stage::stage_plugins::shutdown">(); }

}  // namespace xr_stage::stage_plugins
