#pragma once
// The loggers of the app catalog's scan and of app start; their log targets are the module paths.

#include "xr_stage/module_logger.h"

namespace xr_stage::windows_apps {

inline const auto& log() { return module_logger<"xr_stage::windows_apps">(); }

namespace scanner {
inline const auto& log() { return module_logger<"xr_stage::windows_apps::scanner">(); }
}  // namespace scanner

}  // namespace xr_stage::windows_apps
