#include "app/features/virtual_displays/display_selection_controller.h"

#include "app/features/ar_space/screen_links.h"
#include "app/features/display_setup/monitor_texts.h"
#include "app/services/native/native_bridge_service.h"

namespace app::features::virtual_displays {

DisplaySelectionController::DisplaySelectionController(QObject* parent) : QObject(parent) {
  if (auto* b = ar_space::bridge()) {
    connect(b, &services::native::NativeBridgeService::renderingWindowsChanged, this,
            &DisplaySelectionController::monitorsChanged);
  }
}

QVariantList DisplaySelectionController::monitors() const {
  auto* b = ar_space::bridge();
  return b != nullptr ? display_setup::monitor_rows(b->renderingWindows()) : QVariantList{};
}

void DisplaySelectionController::refresh() {
  if (auto* b = ar_space::bridge()) (void)b->refreshAvailableMonitors();
}

QVariant DisplaySelectionController::chooseForGlasses(const QVariant& device, qint64 id) {
  auto* b = ar_space::bridge();
  auto glasses = ar_space::device_of(device);
  if (b == nullptr || !glasses || id < 0) return {};
  auto window = ar_space::find_monitor(b->renderingWindows(), static_cast<std::uint32_t>(id));
  if (!window) return {};
  b->setSelectedDisplayForGlasses(*glasses, window);
  return QVariant::fromValue(*window);
}

}  // namespace app::features::virtual_displays
