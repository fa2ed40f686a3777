#include "app/core/program_restart.h"

#include <QCoreApplication>

#include "app/core/window_manager.h"

namespace app::core {

ProgramRestart& ProgramRestart::shared() {
  static ProgramRestart restart;
  return restart;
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
