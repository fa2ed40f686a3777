#pragma once
// Our own virtual display driver program: started when the first virtual display is added and no
// driver serves yet, and ended with the app. A driver the user started is used and left running.

#include <QProcess>
#include <QString>

#include <chrono>

#include <QCoro/QCoroTask>

#include "app/core/error.h"

namespace app::services::native {

class VirtualDisplayDriverProgram {
 public:
  /// `program`: the driver's executable; `wait`: how long a started driver may take to serve.
  explicit VirtualDisplayDriverProgram(QString program,
                                       std::chrono::milliseconds wait = std::chrono::seconds(10));
  ~VirtualDisplayDriverProgram();

  /// The executable beside the running program.
  static QString besideProgram();

  /// A driver serves its socket when this succeeds; the error says what to start otherwise.
  QCoro::Task<core::Result<void>> ensureRunning();
  /// Whether a driver serves its socket now.
  static bool serving();
  /// Ends the driver this app started, if any, and waits for it.
  void stop();

 private:
  QString program_;
  std::chrono::milliseconds wait_;
  QProcess process_;
};

}  // namespace app::services::native
