#include "app/core/logging/qt_messages.h"

#include <QString>
#include <QtGlobal>

#include <chrono>
#include <string>

#include "app/core/logging/logger_service.h"
#include "app/core/logging/module_log.h"

namespace app::core::logging {
namespace {

spdlog::level::level_enum level_of(QtMsgType type) {
  switch (type) {
    case QtDebugMsg:
      return spdlog::level::debug;
    case QtInfoMsg:
      return spdlog::level::info;
    case QtWarningMsg:
      return spdlog::level::warn;
    case QtCriticalMsg:
      return spdlog::level::err;
    case QtFatalMsg:
      return spdlog::level::critical;
  }
  return spdlog::level::warn;
}

void write_qt_message(QtMsgType type, const QMessageLogContext& context, const QString& text) {
  // A message raised while one is written would come back here.
  thread_local bool writing = false;
  if (writing) return;
  writing = true;
  const std::string category =
      context.category != nullptr && context.category[0] != '\0' ? context.category : "default";
  module_logger("qt::" + category)->log(level_of(type), "{}", text);
  // Qt ends the process after a fatal message: its record must reach the file first.
  if (type == QtFatalMsg) {
    if (auto log = routed_logger()) log->flush(std::chrono::seconds(1));
  }
  writing = false;
}

}  // namespace

void route_qt_messages() { qInstallMessageHandler(write_qt_message); }

}  // namespace app::core::logging
