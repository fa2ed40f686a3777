#include "app/core/program_restart.h"

#include <QCoreApplication>

#include "app/core/locator.h"
#include "app/core/window_manager.h"

namespace app::core {

ProgramRestart& ProgramRestart::shared() {
  return Locator::instance().get_or_add<ProgramRestart>(
      QStringLiteral("ProgramRestart"), [] { return std::make_unique<ProgramRestart>(); });
}

void ProgramRestart::request(const QString& program) {
  program_ = program;
  if (QQuickWindow* window = WindowManager::shared().window()) {
    window->close();
  } else {
    QCoreApplication::exit(0);
  }
}

}  // namespace app::core
