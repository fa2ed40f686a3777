#pragma once
// The renderer's module loggers: each folder's log.h names its modules' log targets through the
// shared template, so a target is spelled once and its logger is looked up once.

#include "shared/common_kox/logging/module_logger.h"

namespace xr_stage {

using common_kox::logging::module_logger;
using common_kox::logging::ModulePath;

}  // namespace xr_stage
