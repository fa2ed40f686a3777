#include "app/features/dashboard/dashboard_controller.h"

#include "app/core/capabilities.h"
#include "app/core/linked_pages.h"
#include "app/core/locator.h"
#include "app/core/router.h"
#include "app/services/deep_link_service.h"
#include "app/services/native/native_bridge_service.h"

namespace app::features::dashboard {

DashboardLinks DashboardLinks::from_locator() {
  DashboardLinks links;
  links.bridge = core::Locator::instance().find<services::native::NativeBridgeService>();
  links.supportsVrVideo = core::Capabilities::supportsVrVideo();
  links.supportsWebXR = core::Capabilities::supportsWebXR();
  links.push = [](const QString& page, const QVariantMap& properties) {
    core::AppRouter::shared().pushIfPresent(page, properties);
  };
  return links;
}

DashboardController::DashboardController(QObject* parent)
    : DashboardController(DashboardLinks::from_locator(), parent) {}

DashboardController::DashboardController(DashboardLinks links, QObject* parent)
    : QObject(parent), links_(std::move(links)) {
  if (auto* deep_links = core::Locator::instance().find<services::DeepLinkService>()) {
    connect(deep_links, &services::DeepLinkService::waitingForGlassesChanged, this,
            &DashboardController::awaitingGlassesChanged);
  }
  connect(this, &DashboardController::deviceChanged, this,
          &DashboardController::awaitingGlassesChanged);
}

QVariant DashboardController::device() const {
  return device_ ? QVariant::fromValue(*device_) : QVariant();
}

void DashboardController::setDevice(const QVariant& device) {
  if (device.canConvert<ArDevice>()) {
    device_ = device.value<ArDevice>();
  } else {
    device_.reset();
  }
  Q_EMIT deviceChanged();
}

QString DashboardController::title() const {
  return device_title(device_ ? QString::fromStdString(device_->name) : QString());
}

bool DashboardController::awaitingGlasses() const {
  return device_ && services::awaiting_glasses_instead_of(*device_);
}

DashboardEntries DashboardController::entries() const {
  const DeviceKind kind = device_ ? device_kind(device_->device_type) : DeviceKind::Virtual;
  return dashboard_entries(kind, links_.supportsVrVideo, links_.supportsWebXR);
}

void DashboardController::push(const char* page, QVariantMap properties) {
  if (!links_.push || !device_) return;
  if (!properties.contains(QStringLiteral("device"))) {
    properties.insert(QStringLiteral("device"), QVariant::fromValue(*device_));
  }
  links_.push(QString::fromLatin1(page), properties);
}

void DashboardController::openQuickStart() {
  push(core::pages::kArView, {{QStringLiteral("advancedSetup"), false}});
}

void DashboardController::openAdvancedSetup() {
  push(core::pages::kArView, {{QStringLiteral("advancedSetup"), true}});
}

void DashboardController::openGameMode() { push(core::pages::kGamingMode); }

void DashboardController::openGlassesSettings() { push(core::pages::kGlassesOsd); }

void DashboardController::openWebXR() { push(core::pages::kWebXR); }

void DashboardController::openEnvironment() {
  if (links_.push) links_.push(QString::fromLatin1(core::pages::kManageEnvironment), {});
}

void DashboardController::disconnect() {
  if (links_.bridge == nullptr || !device_) return;
  links_.bridge->disconnectDevice(*device_);
}

}  // namespace app::features::dashboard
