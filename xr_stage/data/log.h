#pragma once
// The loggers of the renderer's records that log, one per module: the log target is the module
// path.

#include "xr_stage/module_logger.h"

namespace xr_stage::data {

inline const auto& immersive_scene_log() {
  return module_logger<"xr_stage::data::immersive_scene">();
}
inline const auto& pointer_log() { return module_logger<"xr_stage::data::pointer">(); }

}  // namespace xr_stage::data
