#include "engine/ecs/log.h"

#include <spdlog/spdlog.h>

namespace engine::ecs {

std::shared_ptr<spdlog::logger> module_logger(const std::string& name) {
  if (auto existing = spdlog::get(name)) return existing;
  const auto fallback = spdlog::default_logger();
  auto made = std::make_shared<spdlog::logger>(name, fallback->sinks().begin(),
                                               fallback->sinks().end());
  made->set_level(fallback->level());
  try {
    spdlog::register_logger(made);
  } catch (const spdlog::spdlog_ex&) {
    // Another thread registered the same name first; use that one.
    if (auto existing = spdlog::get(name)) return existing;
  }
  return made;
}

}  // namespace engine::ecs
