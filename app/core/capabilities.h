#pragma once
// Which features this platform offers. Screens ask here instead of testing the operating system;
// every flag is fixed for the life of the process.

#include <QtQml/qqmlregistration.h>
#include <QObject>

#include "shared/ar_driver_utils/ar_device_type.h"

class QQmlEngine;
class QJSEngine;

namespace app::core {

class Capabilities : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_SINGLETON
  Q_PROPERTY(bool isWindowsArm READ isWindowsArm CONSTANT)
  Q_PROPERTY(bool supportsWebXR READ supportsWebXR CONSTANT)
  Q_PROPERTY(bool supportsVrVideo READ supportsVrVideo CONSTANT)
  Q_PROPERTY(bool needsMoreDashboard READ needsMoreDashboard CONSTANT)
  Q_PROPERTY(bool canUseGamepadServer READ canUseGamepadServer CONSTANT)
  Q_PROPERTY(bool supportsMovingApps READ supportsMovingApps CONSTANT)
  Q_PROPERTY(bool supportsOpenXRDevice READ supportsOpenXRDevice CONSTANT)
  Q_PROPERTY(bool supportsSteamVR READ supportsSteamVR CONSTANT)
  Q_PROPERTY(bool supportsDisplaySetup READ supportsDisplaySetup CONSTANT)
  Q_PROPERTY(bool supportsPickedTargets READ supportsPickedTargets CONSTANT)
  Q_PROPERTY(bool canAutoDeleteVirtualDisplays READ canAutoDeleteVirtualDisplays CONSTANT)
  Q_PROPERTY(bool canAddVirtualDisplayName READ canAddVirtualDisplayName CONSTANT)

 public:
  static Capabilities* create(QQmlEngine*, QJSEngine*);

  static constexpr bool isWindowsArm() { return false; }
  /// The WebXR browser needs a web engine: a build without one offers no browser.
  static constexpr bool supportsWebXR() {
#ifdef ORVELXR_WITH_WEB_ENGINE
    return !isWindowsArm();
#else
    return false;
#endif
  }
  static constexpr bool supportsVrVideo() { return !isWindowsArm(); }
  static constexpr bool canUseGamepadServer() { return true; }
  static constexpr bool needsMoreDashboard() { return canUseGamepadServer(); }
  static constexpr bool supportsMovingApps() { return true; }
  static constexpr bool supportsOpenXRDevice() { return true; }
  static constexpr bool supportsSteamVR() { return true; }
  static constexpr bool supportsDisplaySetup() { return true; }
  /// No system picker of capture targets exists here.
  static constexpr bool supportsPickedTargets() { return false; }
  static constexpr bool canAutoDeleteVirtualDisplays() { return false; }
  static constexpr bool canAddVirtualDisplayName() { return false; }

  /// WebXR for one kind of device: never for an OpenXR headset.
  static bool supportsWebXRForDevice(const ar_driver_utils::ArDeviceType& type);

 private:
  Capabilities() = default;
};

}  // namespace app::core
