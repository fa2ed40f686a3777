#pragma once
// Loggers of the engine modules, named after the module path ("engine::ecs").

#include <memory>
#include <string>

#include <spdlog/logger.h>

namespace engine::ecs {

/// The logger called `name`; made on first use with the default logger's sinks and level, so the
/// program's logging set-up reaches the engine too.
std::shared_ptr<spdlog::logger> module_logger(const std::string& name);

}  // namespace engine::ecs
