#include "app/core/capabilities.h"

#include <QQmlEngine>

namespace app::core {

Capabilities* Capabilities::create(QQmlEngine*, QJSEngine*) {
  static auto* instance = [] {
    auto* capabilities = new Capabilities;
    QQmlEngine::setObjectOwnership(capabilities, QQmlEngine::CppOwnership);
    return capabilities;
  }();
  return instance;
}

bool Capabilities::supportsWebXRForDevice(const ar_driver_utils::ArDeviceType& type) {
  return supportsWebXR() && !type.is<ar_driver_utils::ar_device::OpenXR>();
}

}  // namespace app::core
