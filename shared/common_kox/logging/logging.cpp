#include "shared/common_kox/logging/logging.h"

#include <mutex>
#include <string>

#include <spdlog/sinks/stdout_color_sinks.h>
#include <spdlog/spdlog.h>

namespace common_kox::logging {
namespace {

std::shared_ptr<spdlog::sinks::dist_sink_mt> make_sinks() {
  auto dist = std::make_shared<spdlog::sinks::dist_sink_mt>();
  dist->add_sink(std::make_shared<spdlog::sinks::stderr_color_sink_mt>());
  return dist;
}

std::shared_ptr<spdlog::sinks::dist_sink_mt>& shared_sinks() {
  static auto dist = make_sinks();
  return dist;
}

}  // namespace

spdlog::sinks::dist_sink_mt& sinks() { return *shared_sinks(); }

std::shared_ptr<spdlog::logger> logger(std::string_view module_path) {
  static std::mutex mutex;
  std::lock_guard lock(mutex);
  const std::string name(module_path);
  if (auto existing = spdlog::get(name)) return existing;
  auto made = std::make_shared<spdlog::logger>(name, shared_sinks());
  made->set_level(spdlog::default_logger_raw()->level());
  spdlog::register_logger(made);
  return made;
}

}  // namespace common_kox::logging
