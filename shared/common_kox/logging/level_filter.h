#pragma once
// The one level filter of every program: "ORVELXR_LOG" holds a level ("info") for every module
// logger, "module=level" entries for the loggers of one module path, or both, comma-separated
// ("warn,xr_stage::stage_plugins=debug").

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <spdlog/common.h>

namespace common_kox::logging {

/// Levels by logger name: a level for every logger, and "name=level" rules for the loggers
/// named `name` or `name::...`.
struct LevelFilter {
  spdlog::level::level_enum fallback = spdlog::level::info;
  std::vector<std::pair<std::string, spdlog::level::level_enum>> rules;

  /// The lowest level a logger of this name writes; the longest matching rule wins.
  spdlog::level::level_enum level_for(std::string_view logger) const;
  /// The lowest level any logger writes.
  spdlog::level::level_enum lowest() const;
  /// Whether a record of `level` from `logger` is written.
  bool passes(std::string_view logger, spdlog::level::level_enum level) const;
};

/// None for a text with an entry that names no level. Without a plain level, errors only pass.
std::optional<LevelFilter> parse_level_filter(std::string_view text);

/// The environment variable that holds the filter of every program.
inline constexpr const char* kFilterVariable = "ORVELXR_LOG";

/// The filter of "ORVELXR_LOG"; none when it is unset, empty or does not read.
std::optional<LevelFilter> environment_filter();

}  // namespace common_kox::logging
