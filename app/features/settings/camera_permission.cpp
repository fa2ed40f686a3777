#include "app/features/settings/camera_permission.h"

#include <exception>

#include "app/core/dialogs/presenters.h"
#include "app/core/l10n/s.h"
#include "app/core/logging/logger_service.h"

namespace app::features::settings {
namespace {

const QString kGranted = QStringLiteral("granted");

QCoro::Task<QString> granted() { co_return kGranted; }

}  // namespace

CameraPermissionSource systemCameraPermission() {
  return {granted, granted, [](const QString& text) { core::dialogs::UI::presentError(text); }};
}

QCoro::Task<bool> requestCameraPermissionForPassthroughMode(CameraPermissionSource source) {
  using core::logging::logDebug;
  try {
    const QString status = co_await source.status();
    logDebug(QStringLiteral("Camera permission status: ") + status);
    if (status == kGranted) co_return true;
    const QString after = co_await source.request();
    logDebug(QStringLiteral("Camera permission status after request: ") + after);
    if (after == kGranted) co_return true;
    source.presentError(
        core::l10n::S::instance().text(QStringLiteral("settingsCameraPermissionPassthrough")));
    co_return false;
  } catch (const std::exception& error) {
    core::logging::logError(QStringLiteral("Failed to request camera permission: ") +
                            QString::fromUtf8(error.what()));
    co_return false;
  }
}

}  // namespace app::features::settings
