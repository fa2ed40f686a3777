#include "app/core/capabilities.h"

#include <QQmlEngine>

namespace app::core {

// The flags are fixed, so every engine gets its own object and ends it.
Capabilities* Capabilities::create(QQmlEngine*, QJSEngine*) { return new Capabilities; }

bool Capabilities::supportsWebXRForDevice(const ar_driver_utils::ArDeviceType& type) {
  return supportsWebXR() && !type.is<ar_driver_utils::ar_device::OpenXR>();
}

}  // namespace app::core
