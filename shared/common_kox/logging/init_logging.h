#pragma once
// Starting the process's logging: a level filter over the module loggers, a rotating log file in
// the program's log folder and a console copy, every line "LEVEL: message".

#include <optional>
#include <string>
#include <string_view>

#include <spdlog/common.h>

#include "shared/common_kox/logging/level_filter.h"

namespace common_kox::logging {

/// "$XDG_DATA_HOME/<app_name>/logs", $XDG_DATA_HOME defaulting to "$HOME/.local/share"; none
/// when no home folder can be found.
std::optional<std::string> log_directory(std::string_view app_name);

/// Starts logging once per process: prints "Logs will be saved to: " and the folder, then
/// writes every module logger's lines that pass the filter ("ORVELXR_LOG" when it is set) to a
/// rotating file `file_stem` + ".log" (the running program's name when empty), and those at
/// `console_level` and above to standard output. Without a log folder, or with a filter that
/// does not parse, it does nothing. A later call logs "Failed to start logger: " and the reason
/// and changes nothing.
void init_logging(std::string_view app_name, std::string_view filter,
                  spdlog::level::level_enum console_level, std::string_view file_stem = {});

}  // namespace common_kox::logging
