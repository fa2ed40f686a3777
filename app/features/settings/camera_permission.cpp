#include "app/features/settings/camera_permission.h"

#include <exception>

#include "app/core/dialogs/presenters.h"
#include "app/core/l10n/s.h"
#include "app/features/settings/log.h"

namespace app::features::settings {
namespace {

const QString kGranted = QStringLiteral("granted");

QCoro::Task<QString> granted() { co_return kGranted; }

}  // namespace

CameraPermissionSource systemCameraPermission() {
  return {granted, granted, [](const QString& text) { core::dialogs::UI::presentError(text); }};
}

QCoro::Task<bool> requestCameraPermissionForPassthroughMode(CameraPermissionSource source) {
  try {
    const QString status = co_await source.status();
    log()->debug(QStringLiteral("Camera permission status: ") + status);
    if (status == kGranted) co_return true;
    const QString after = co_await source.request();
    log()->debug(QStringLiteral("Camera permission status after request: ") + after);
    if (after == kGranted) co_return true;
    source.presentError(
        core::l10n::S::instance().text(QStringLiteral("settingsCameraPermissionPassthrough")));
    co_return false;
  } catch (const std::exception& error) {
    log()->error(QStringLiteral("Failed to request camera permission: ") +
                 QString::fromUtf8(error.what()));
    co_return false;
  }
}

}  // namespace app::features::settings
