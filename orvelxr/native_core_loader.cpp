#include "orvelxr/native_core_loader.h"

namespace app::core::startup {

BridgedNativeCoreLib::BridgedNativeCoreLib(services::native::NativeCoreLib& bridge)
    : bridge_(bridge) {}

QCoro::Task<core::Result<void>> BridgedNativeCoreLib::init() {
  auto path = services::native::NativeCoreLib::locate();
  if (!path) {
    co_return core::fail(core::ErrorKind::NotFound,
                         QStringLiteral("cannot load native_core: %1")
                             .arg(QString::fromStdString(path.error().text)));
  }
  auto ready = co_await bridge_.init_at(*path);
  if (!ready) {
    const QString where = QString::fromStdString(path->string());
    const QString why = QString::fromStdString(ready.error().text);
    co_return core::fail(
        core::ErrorKind::Failed,
        bridge_.initialised()
            ? QStringLiteral("native_core did not start: %1").arg(why)
            : QStringLiteral("cannot load native_core from %1: %2").arg(where, why));
  }
  co_return core::Result<void>{};
}

}  // namespace app::core::startup
