// The log as the one sink of the module loggers.

#include <mutex>

#include <spdlog/sinks/base_sink.h>

#include "app/core/logging/logger_service.h"
#include "app/core/logging/module_log.h"
#include "shared/common_kox/logging/logging.h"

namespace app::core::logging {
namespace {

// Hands each line of a module logger to the log as one record.
class LogFileSink final : public spdlog::sinks::base_sink<std::mutex> {
 public:
  explicit LogFileSink(LoggerService& service) : service_(service), filter_(app_log_filter()) {}
  explicit LogFileSink(std::shared_ptr<LoggerService> service)
      : service_(*service), owned_(std::move(service)), filter_(app_log_filter()) {}

  const std::shared_ptr<LoggerService>& owned() const { return owned_; }

 protected:
  void sink_it_(const spdlog::details::log_msg& message) override {
    if (!filter_.passes(std::string_view(message.logger_name.data(), message.logger_name.size()),
                        message.level)) {
      return;
    }
    const QString text =
        QString::fromUtf8(message.payload.data(), static_cast<qsizetype>(message.payload.size()));
    switch (message.level) {
      case spdlog::level::trace:
      case spdlog::level::debug:
        service_.debug(text);
        break;
      case spdlog::level::info:
        service_.info(text);
        break;
      case spdlog::level::warn:
        service_.warning(text);
        break;
      default:
        service_.error(text, 0);
        break;
    }
  }
  void flush_() override {}

 private:
  LoggerService& service_;
  std::shared_ptr<LoggerService> owned_;
  common_kox::logging::LevelFilter filter_;
};

}  // namespace

void route_module_logs_to(LoggerService& service) {
  common_kox::logging::sinks().set_sinks({std::make_shared<LogFileSink>(service)});
}

void route_module_logs_to(std::shared_ptr<LoggerService> service) {
  common_kox::logging::sinks().set_sinks({std::make_shared<LogFileSink>(std::move(service))});
}

std::shared_ptr<LoggerService> routed_logger() {
  // The sinks change only while the log is set up, on the UI thread.
  for (const auto& sink : common_kox::logging::sinks().sinks()) {
    if (const auto* log = dynamic_cast<const LogFileSink*>(sink.get()); log && log->owned()) {
      return log->owned();
    }
  }
  return nullptr;
}

}  // namespace app::core::logging
