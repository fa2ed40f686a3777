#pragma once
// Loggers of the engine modules, named after the module path ("engine::ecs").

#include <memory>
#include <string>

#include <spdlog/logger.h>

namespace engine::ecs {

/// The logger called `name`, from the process's one registry of module loggers: it writes to the
/// same sinks and passes the same filter as every other module's, so the program's log file and a
/// test's log capture see the engine too.
std::shared_ptr<spdlog::logger> module_logger(const std::string& name);

}  // namespace engine::ecs
