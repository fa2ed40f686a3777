#pragma once
// The app's module loggers. Every module logs through the logger named after its path
// ("app::services::auth"); once the process's log is set up, `LoggerService` is their one sink,
// so every line lands in "orvelxr.log" in the log's record layout.

#include <QByteArray>
#include <QString>

#include <memory>
#include <string_view>

#include <fmt/format.h>
#include <spdlog/logger.h>

#include "shared/common_kox/logging/level_filter.h"

/// Qt texts are written as UTF-8.
template <>
struct fmt::formatter<QString> : fmt::formatter<std::string_view> {
  template <class Context>
  auto format(const QString& text, Context& context) const {
    const QByteArray utf8 = text.toUtf8();
    return fmt::formatter<std::string_view>::format(
        std::string_view(utf8.constData(), static_cast<std::size_t>(utf8.size())), context);
  }
};

namespace app::core::logging {

class LoggerService;

/// The filter of the app's log: every level of every module, or "ORVELXR_LOG" when it is set.
common_kox::logging::LevelFilter app_log_filter();

/// The logger of the app module `module_path`; it writes the levels the app's filter may pass.
std::shared_ptr<spdlog::logger> module_logger(std::string_view module_path);

/// Makes `service` the only sink of every module logger, behind the app's filter: debug and
/// info lines become debug and info records, warnings warning records, errors and worse error
/// records with the caller's stack. The caller keeps `service` until the logs go elsewhere.
void route_module_logs_to(LoggerService& service);
/// The same, the sink sharing in `service`: module loggers may write until the process ends.
void route_module_logs_to(std::shared_ptr<LoggerService> service);
/// The service shared by the sink of the module loggers, or null.
std::shared_ptr<LoggerService> routed_logger();

}  // namespace app::core::logging
