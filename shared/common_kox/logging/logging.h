#pragma once
// Named loggers of the modules. Every logger is named after the writing module's path
// ("persistent_store::persistent") and writes to one shared set of sinks that a program (or a
// test) configures.

#include <memory>
#include <string_view>

#include <spdlog/logger.h>
#include <spdlog/sinks/dist_sink.h>

#include "shared/common_kox/logging/level_filter.h"

namespace common_kox::logging {

/// The logger of a module; made on first use, shared afterwards.
std::shared_ptr<spdlog::logger> logger(std::string_view module_path);

/// The sinks every module logger writes to. Initially standard error.
spdlog::sinks::dist_sink_mt& sinks();

/// From now on only the records that pass `filter` reach the sinks set so far.
void filter_records(LevelFilter filter);

}  // namespace common_kox::logging
