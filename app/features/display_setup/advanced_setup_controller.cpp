#include "app/features/display_setup/advanced_setup_controller.h"

#include <QPointer>

#include <algorithm>

#include "app/core/dialogs/presenters.h"
#include "app/core/page_opener.h"
#include "app/services/native/native_bridge_service.h"
#include "app/services/native/virtual_display_service.h"
#include "app/services/riridid_service.h"
#include "app/services/screen_links.h"
#include "app/services/storage_service.h"
#include "app/services/web_engine/cef_service.h"

namespace app::features::display_setup {
namespace {

using namespace services::screen_links;

QCoro::Task<void> pick_setup(QPointer<AdvancedSetupController> view) {
  const auto picked =
      co_await core::openPage(QStringLiteral("features/display_setup/SavedSetups.qml"));
  if (view && picked && picked->canConvert<SavedSetup>()) view->selectSetup(*picked);
}

}  // namespace

AdvancedSetupController::AdvancedSetupController(QObject* parent) : QObject(parent) {
  if (auto* b = bridge()) {
    connect(b, &services::native::NativeBridgeService::riRididRenderingWindowsChanged, this,
            &AdvancedSetupController::changed);
    connect(b, &services::native::NativeBridgeService::renderingWindowsChanged, this,
            &AdvancedSetupController::changed);
    connect(b, &services::native::NativeBridgeService::isVirtualDisplaySupportedChanged, this,
            &AdvancedSetupController::changed);
  }
}

void AdvancedSetupController::setDevice(const QVariant& device) {
  device_ = device;
  Q_EMIT changed();
}

bool AdvancedSetupController::hasMonitors() const {
  auto* b = bridge();
  return b != nullptr && !b->riRididRenderingWindows().empty();
}

bool AdvancedSetupController::virtualDisplaysSupported() const {
  auto* b = bridge();
  return b != nullptr && b->isVirtualDisplaySupported();
}

QString AdvancedSetupController::savedSetupTitle() const {
  return setup_ ? tr_format("arDisplaySetupNamed", {setup_->name}) : QString();
}

QString AdvancedSetupController::savedSetupCount() const {
  return setup_ ? tr_format("arDesktopsCount", {QString::number(setup_->windows.size())})
                : QString();
}

void AdvancedSetupController::connectRiRidid() {
  auto* r = riridid();
  auto* b = bridge();
  if (r == nullptr || b == nullptr) return;
  if (setup_) {
    (void)r->startWithDisplayCount({setup_->name, setup_->windows});
    return;
  }
  const auto monitors = b->riRididRenderingWindows();
  const auto enabled = std::count_if(monitors.begin(), monitors.end(),
                                     [](const auto& m) { return m.properties.enabled; });
  auto* s = storage();
  const bool webApps =
      s != nullptr && s->webAppsEnabled() && services::web_engine::web_apps_supported();
  if (enabled > 0 || webApps) {
    (void)r->startFreeSetupRiRidid(QStringLiteral("riRididAdvanced"));
  } else {
    core::dialogs::UI::presentError(tr_text("arEnableAtLeastOneDisplay"));
  }
}

void AdvancedSetupController::addMonitor() {
  if (auto* d = virtual_displays()) d->startAddVirtualDisplayFlow();
}

void AdvancedSetupController::refreshMonitors() {
  if (auto* b = bridge()) (void)b->refreshAvailableMonitors();
}

void AdvancedSetupController::selectSetup(const QVariant& setup) {
  if (setup.canConvert<SavedSetup>()) {
    setup_ = setup.value<SavedSetup>();
  } else {
    setup_.reset();
  }
  Q_EMIT changed();
}

void AdvancedSetupController::chooseSavedSetup() { (void)pick_setup(QPointer(this)); }

}  // namespace app::features::display_setup
