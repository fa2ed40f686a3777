#pragma once
// The controllers' log target.

#include "xr_stage/module_logger.h"

namespace xr_stage::stage_plugins::openxr_controller {

inline const auto& controller_log() {
  return module_logger<"xr_stage::stage_plugins::openxr_controller">();
}

}  // namespace xr_stage::stage_plugins::openxr_controller
