#pragma once
// Starting the process's logging: a level filter over the module loggers, a rotating log file in
// the program's log folder and a console copy, every line "LEVEL: message".

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <spdlog/common.h>

namespace common_kox::logging {

/// Levels by logger name, in the logger library's syntax: comma-separated entries, each a level
/// ("debug") for every logger or "name=level" for the loggers named `name` or `name::...`.
struct LevelFilter {
  spdlog::level::level_enum fallback = spdlog::level::info;
  std::vector<std::pair<std::string, spdlog::level::level_enum>> rules;

  /// The lowest level a logger of this name writes; the longest matching rule wins.
  spdlog::level::level_enum level_for(std::string_view logger) const;
  /// The lowest level any logger writes.
  spdlog::level::level_enum lowest() const;
};

/// None for a text with an entry that names no level.
std::optional<LevelFilter> parse_level_filter(std::string_view text);

/// The environment variable whose filter, when set, takes the place of the program's own.
inline constexpr const char* kFilterOverride = "SPDLOG_LEVEL";

/// "$XDG_DATA_HOME/<app_name>/logs", $XDG_DATA_HOME defaulting to "$HOME/.local/share"; none
/// when no home folder can be found.
std::optional<std::string> log_directory(std::string_view app_name);

/// Starts logging once per process: prints "Logs will be saved to: " and the folder, then
/// writes every module logger's lines that pass the filter (or its environment override) to a
/// rotating file `file_stem` + ".log" (the running program's name when empty), and those at
/// `console_level` and above to standard output. Without a log folder, or with a filter that
/// does not parse, it does nothing. A later call logs "Failed to start logger: " and the reason
/// and changes nothing.
void init_logging(std::string_view app_name, std::string_view filter,
                  spdlog::level::level_enum console_level, std::string_view file_stem = {});

}  // namespace common_kox::logging
