#pragma once
// The camera permission asked before passthrough or hand tracking. A Linux desktop has no
// permission service: the status is "granted".

#include <QString>

#include <functional>

#include <QCoro/QCoroTask>

namespace app::features::settings {

/// Where the permission comes from; a test gives its own.
struct CameraPermissionSource {
  std::function<QCoro::Task<QString>()> status;
  std::function<QCoro::Task<QString>()> request;
  /// Shows the message of a refused permission.
  std::function<void(const QString& text)> presentError;
};

/// The system's source: always "granted" here.
CameraPermissionSource systemCameraPermission();

/// True when the app may use the camera; never fails to the caller.
QCoro::Task<bool> requestCameraPermissionForPassthroughMode(
    CameraPermissionSource source = systemCameraPermission());

}  // namespace app::features::settings
