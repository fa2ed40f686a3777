#include "app/core/logging/module_log.h"

#include <string>

#include <spdlog/spdlog.h>

#include "shared/common_kox/logging/logging.h"

namespace app::core::logging {

std::shared_ptr<spdlog::logger> module_logger(std::string_view module_path) {
  if (auto existing = spdlog::get(std::string(module_path))) return existing;
  auto made = common_kox::logging::logger(module_path);
  // The app's log has no level filter; a program that turned logging off keeps it off.
  if (spdlog::get_level() != spdlog::level::off) made->set_level(spdlog::level::trace);
  return made;
}

}  // namespace app::core::logging
