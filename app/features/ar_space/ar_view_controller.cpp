#include "app/features/ar_space/ar_view_controller.h"

#include "app/core/locator.h"
#include "app/core/page_opener.h"
#include "app/services/analytics/analytics_service.h"
#include "app/services/deep_link_service.h"
#include "app/services/native/native_bridge_service.h"
#include "app/services/riridid_service.h"
#include "app/services/screen_links.h"

namespace app::features::ar_space {

using namespace services::screen_links;

ArViewController::ArViewController(QObject* parent) : QObject(parent) {
  if (auto* r = riridid()) {
    connect(r, &services::RiRididService::isConnectedChanged, this, &ArViewController::changed);
    connect(r, &services::RiRididService::isCalibratingChanged, this, &ArViewController::changed);
  }
  if (auto* b = bridge()) {
    connect(b, &services::native::NativeBridgeService::selectedMonitorChanged, this,
            &ArViewController::changed);
  }
  if (auto* links = core::Locator::instance().find<services::DeepLinkService>()) {
    connect(links, &services::DeepLinkService::waitingForGlassesChanged, this,
            &ArViewController::changed);
  }
}

ArViewController::~ArViewController() {
  // Leaving the screen ends the AR space; the stop runs on without the screen.
  if (auto* r = riridid()) (void)r->stopRiRididProcessIfRunning();
}

void ArViewController::setDevice(const QVariant& device) {
  device_ = device;
  Q_EMIT changed();
  if (started_) componentComplete();
}

void ArViewController::componentComplete() {
  started_ = true;
  auto device = device_value();
  if (!device) return;
  if (auto* b = bridge()) b->loadSelectedDisplayForGlasses(*device);
  if (auto* analytics = core::Locator::instance().find<services::analytics::AnalyticsService>()) {
    analytics->logArDevice(*device);
  }
}

std::optional<services::native::ArDevice> ArViewController::device_value() const {
  return device_of(device_);
}

QString ArViewController::title() const {
  auto device = device_value();
  if (device && services::awaiting_glasses_instead_of(*device)) {
    return tr_text("gameModeWaitingGlasses");
  }
  return tr_format("arDeviceConnected",
                   {device ? QString::fromStdString(device->name) : QString()});
}

bool ArViewController::isOpenXr() const {
  auto device = device_value();
  return device && device->device_type.is<ar_driver_utils::ar_device::OpenXR>();
}

bool ArViewController::isCalibrating() const {
  auto* r = riridid();
  return r != nullptr && r->isCalibrating();
}

bool ArViewController::isRirididConnected() const {
  auto* r = riridid();
  return r != nullptr && r->isConnected();
}

bool ArViewController::hasSelectedDisplay() const {
  auto* b = bridge();
  return b != nullptr && b->selectedMonitor().has_value();
}

QString ArViewController::launchTargetTitle() const {
  auto* b = bridge();
  const QString name = b != nullptr && b->selectedMonitor()
                           ? QString::fromStdString(b->selectedMonitor()->friendly_name)
                           : QString();
  return tr_format("arRiRididDesktop", {name});
}

bool ArViewController::showLaunchTarget() const {
  return !isRirididConnected() && hasSelectedDisplay() && !isOpenXr();
}

bool ArViewController::showSetup() const { return isOpenXr() || hasSelectedDisplay(); }

void ArViewController::setSelectedDisplay(qint64 monitorId) {
  auto* b = bridge();
  auto device = device_value();
  if (b == nullptr || !device) return;
  std::optional<common_kox::data::RenderingWindow> monitor;
  if (monitorId >= 0) {
    monitor = find_monitor(b->renderingWindows(), static_cast<std::uint32_t>(monitorId));
  }
  b->setSelectedDisplayForGlasses(*device, std::move(monitor));
}

}  // namespace app::features::ar_space

namespace app::features::ar_space {

void ArViewController::openPage(const QString& page) { (void)core::openPage(page); }

}  // namespace app::features::ar_space
