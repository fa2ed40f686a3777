#pragma once
// The services' log lines, formatted here and written to the app's log.

#include <QString>

#include <utility>

#include <fmt/format.h>

#include "app/core/logging/logger_service.h"

namespace app::services {

template <class... A>
void log_debug(fmt::format_string<A...> format, A&&... args) {
  core::logging::LoggerService::shared().debug(
      QString::fromStdString(fmt::format(format, std::forward<A>(args)...)));
}

template <class... A>
void log_info(fmt::format_string<A...> format, A&&... args) {
  core::logging::LoggerService::shared().info(
      QString::fromStdString(fmt::format(format, std::forward<A>(args)...)));
}

template <class... A>
void log_error(fmt::format_string<A...> format, A&&... args) {
  core::logging::LoggerService::shared().error(
      QString::fromStdString(fmt::format(format, std::forward<A>(args)...)), 1);
}

}  // namespace app::services
