#include "app/common/display_selection_controller.h"

#include "app/services/monitor_texts.h"
#include "app/services/native/native_bridge_service.h"
#include "app/services/screen_links.h"

namespace app::common {

DisplaySelectionController::DisplaySelectionController(QObject* parent) : QObject(parent) {
  if (auto* b = services::screen_links::bridge()) {
    connect(b, &services::native::NativeBridgeService::renderingWindowsChanged, this,
            &DisplaySelectionController::monitorsChanged);
  }
}

QVariantList DisplaySelectionController::monitors() const {
  auto* b = services::screen_links::bridge();
  return b != nullptr ? services::monitor_texts::monitor_rows(b->renderingWindows())
                      : QVariantList{};
}

void DisplaySelectionController::refresh() {
  if (auto* b = services::screen_links::bridge()) (void)b->refreshAvailableMonitors();
}

QVariant DisplaySelectionController::chooseForGlasses(const QVariant& device, qint64 id) {
  auto* b = services::screen_links::bridge();
  auto glasses = services::screen_links::device_of(device);
  if (b == nullptr || !glasses || id < 0) return {};
  auto window =
      services::screen_links::find_monitor(b->renderingWindows(), static_cast<std::uint32_t>(id));
  if (!window) return {};
  b->setSelectedDisplayForGlasses(*glasses, window);
  return QVariant::fromValue(*window);
}

}  // namespace app::common
