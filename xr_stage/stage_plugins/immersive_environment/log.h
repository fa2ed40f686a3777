#pragma once
// The logger of the immersive environment loaders; its log target is the module path.

#include "xr_stage/module_logger.h"

namespace xr_stage::stage_plugins::immersive_environment {

inline const auto& log() {
  return module_logger<"xr_stage::stage_plugins::immersive_environment">();
}

}  // namespace xr_stage::stage_plugins::immersive_environment
