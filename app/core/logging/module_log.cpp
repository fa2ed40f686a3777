#include "app/core/logging/module_log.h"

#include <string>

#include <spdlog/spdlog.h>

#include "shared/common_kox/logging/logging.h"

namespace app::core::logging {

common_kox::logging::LevelFilter app_log_filter() {
  return common_kox::logging::environment_filter().value_or(
      common_kox::logging::LevelFilter{spdlog::level::trace, {}});
}

std::shared_ptr<spdlog::logger> module_logger(std::string_view module_path) {
  if (auto existing = spdlog::get(std::string(module_path))) return existing;
  auto made = common_kox::logging::logger(module_path);
  // The sink of the log applies the filter by module; a program that turned logging off keeps
  // it off.
  if (spdlog::get_level() != spdlog::level::off) made->set_level(app_log_filter().lowest());
  return made;
}

}  // namespace app::core::logging
