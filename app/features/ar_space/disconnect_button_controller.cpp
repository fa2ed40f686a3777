#include "app/features/ar_space/disconnect_button_controller.h"

#include "app/features/ar_space/log.h"
#include "app/services/native/native_bridge_service.h"
#include "app/services/screen_links.h"

namespace app::features::ar_space {

using namespace services::screen_links;

DisconnectButtonController::DisconnectButtonController(QObject* parent) : QObject(parent) {
  if (auto* b = bridge()) {
    connect(b, &services::native::NativeBridgeService::selectedDeviceChanged, this,
            &DisconnectButtonController::checkSelectedDevice);
  }
}

void DisconnectButtonController::setDevice(const QVariant& device) {
  device_ = device;
  Q_EMIT deviceChanged();
  if (watching_) checkSelectedDevice();
}

void DisconnectButtonController::componentComplete() {
  watching_ = true;
  checkSelectedDevice();
}

void DisconnectButtonController::checkSelectedDevice() {
  auto* b = bridge();
  if (!watching_ || b == nullptr || left_) return;
  const auto mine = device_of(device_);
  const auto& selected = b->selectedDevice();
  const bool same = mine && selected && selected->id == mine->id;
  if (same) return;
  log()->info(QStringLiteral("Selected device disconnected"));
  disconnectDevice();
}

void DisconnectButtonController::disconnectDevice() {
  auto* b = bridge();
  if (b == nullptr || left_) return;
  // Once per button: the clearing that follows would otherwise send the user home twice.
  left_ = true;
  b->disconnectDevice(device_of(device_).value_or(services::native::ArDevice{}));
}

}  // namespace app::features::ar_space
