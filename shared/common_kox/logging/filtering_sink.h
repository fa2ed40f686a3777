#pragma once
// The sink that lets only the records a level filter passes reach the outputs behind it.

#include <vector>

#include <spdlog/common.h>

#include "shared/common_kox/logging/level_filter.h"

namespace common_kox::logging {

/// A sink that hands the records that pass `filter` to `outputs`, each output flushed after
/// every line when `flush_each_line` holds. The outputs keep their own line format.
spdlog::sink_ptr filtering_sink(LevelFilter filter, std::vector<spdlog::sink_ptr> outputs,
                                bool flush_each_line);

}  // namespace common_kox::logging
