#include "app/features/home/home_controller.h"

#include <QPointer>

#include "app/core/dialogs/presenters.h"
#include "app/core/l10n/s.h"
#include "app/core/linked_pages.h"
#include "app/core/locator.h"
#include "app/core/page_opener.h"
#include "app/core/router.h"
#include "app/features/home/log.h"
#include "app/services/analytics/analytics_service.h"
#include "app/services/localized_text.h"
#include "app/services/native/native_bridge_service.h"
#include "app/services/storage_service.h"
#include "app/services/update/in_app_update_service.h"

namespace app::features::home {
namespace {

using core::dialogs::DialogRoute;
using core::dialogs::UI;
using services::localized;

void log_failure(const char* what, const services::native::NativeError& error) {
  log()->error(QString::fromLatin1(what) + QString::fromStdString(error.display()));
}

}  // namespace

HomeLinks HomeLinks::from_locator() {
  auto& locator = core::Locator::instance();
  HomeLinks links;
  links.bridge = locator.find<services::native::NativeBridgeService>();
  links.storage = locator.find<services::StorageService>();
  if (auto* updates = locator.find<services::update::InAppUpdateService>()) {
    links.check_for_updates = [updates] { updates->startCheck(true); };
  }
  links.log_ar_device = [](const ArDevice& device) {
    if (auto* analytics = core::Locator::instance().find<services::analytics::AnalyticsService>()) {
      analytics->logArDevice(device);
    }
  };
  links.show_hotkey_onboarding = [] {
    (void)core::openPopup(QString::fromLatin1(core::pages::kHotkeyOnboarding));
  };
  links.interfaces = current_interfaces;
  links.go = [](const QString& page, const QVariantMap& properties) {
    core::AppRouter::shared().go(page, properties, true);
  };
  links.push = [](const QString& page, const QVariantMap& properties) -> QCoro::Task<void> {
    if (!core::AppRouter::hasPage(page)) {
      core::AppRouter::shared().pushIfPresent(page, properties);  // logs that it is missing
      co_return;
    }
    co_await core::AppRouter::shared().push(page, properties);
  };
  return links;
}

HomeController::HomeController(QObject* parent)
    : HomeController(HomeLinks::from_locator(), parent) {}

HomeController::HomeController(HomeLinks links, QObject* parent)
    : QObject(parent), links_(std::move(links)) {
  if (links_.bridge != nullptr) {
    connect(links_.bridge, &services::native::NativeBridgeService::arDevicesChanged, this,
            &HomeController::devicesChanged);
  }
}

QVariantList HomeController::devices() const {
  QVariantList list;
  if (links_.bridge == nullptr) return list;
  for (const auto& device : links_.bridge->arDevices()) {
    list.push_back(QVariantMap{{QStringLiteral("id"), QString::fromStdString(device.id)},
                               {QStringLiteral("name"), QString::fromStdString(device.name)}});
  }
  return list;
}

bool HomeController::shouldUseRemoteDevice() const {
  return links_.storage != nullptr && links_.storage->shouldUseRemoteDevice();
}

bool HomeController::shouldUseOpenXrDevice() const {
  return links_.storage != nullptr && links_.storage->shouldUseOpenXrDevice();
}

void HomeController::checkForUpdate() {
  if (links_.check_for_updates) links_.check_for_updates();
}

void HomeController::checkHotkeyOnboarding() {
  if (links_.storage == nullptr || links_.storage->hasSeenHotkeyOnboarding()) return;
  // Written first: closing the app while the introduction is open does not bring it back.
  links_.storage->setHasSeenHotkeyOnboarding(true);
  if (links_.show_hotkey_onboarding) links_.show_hotkey_onboarding();
}

void HomeController::connectDeviceById(const QString& id) {
  if (links_.bridge == nullptr) return;
  for (const auto& device : links_.bridge->arDevices()) {
    if (QString::fromStdString(device.id) == id) {
      connectDevice(device);
      return;
    }
  }
}

void HomeController::connectDevice(const ArDevice& device) {
  if (links_.bridge == nullptr || links_.storage == nullptr) return;
  if (links_.log_ar_device) links_.log_ar_device(device);
  links_.bridge->setSelectedDevice(device);
  const QVariant value = QVariant::fromValue(device);
  if (links_.storage->basicModeOnly()) {
    if (links_.push) {
      (void)links_.push(
          QString::fromLatin1(core::pages::kArView),
          {{QStringLiteral("device"), value}, {QStringLiteral("advancedSetup"), false}});
    }
    return;
  }
  if (links_.go)
    links_.go(QString::fromLatin1(core::pages::kDashboard), {{QStringLiteral("device"), value}});
}

void HomeController::tryWithoutGlasses() { (void)connectVirtual(); }

QCoro::Task<void> HomeController::connectVirtual() {
  QPointer<HomeController> self(this);
  if (links_.bridge == nullptr) co_return;
  auto device = co_await links_.bridge->loadVirtualGlasses();
  if (!self) co_return;
  if (!device) {
    log_failure("Failed to load the virtual device: ", device.error());
    co_return;
  }
  connectDevice(*device);
}

void HomeController::connectOpenXRDevice() { (void)connectOpenXr(); }

QCoro::Task<void> HomeController::connectOpenXr() {
  QPointer<HomeController> self(this);
  if (links_.bridge == nullptr) co_return;
  auto device = co_await links_.bridge->loadOpenXrDevice();
  if (!self) co_return;
  if (!device) {
    log_failure("Failed to load the OpenXR device: ", device.error());
    co_return;
  }
  connectDevice(*device);
}

void HomeController::connectRemoteDevice() { (void)connectRemote(); }

QCoro::Task<void> HomeController::connectRemote() {
  QPointer<HomeController> self(this);
  if (links_.bridge == nullptr || links_.storage == nullptr) co_return;
  const QString address = remote_device_address(
      links_.interfaces ? links_.interfaces() : std::vector<InterfaceAddresses>{});
  log()->debug(QStringLiteral("Remote device address: ") + address);
  auto device = co_await links_.bridge->loadRemoteDevice(address);
  if (!self) co_return;
  if (!device) {
    log_failure("Failed to load the remote device: ", device.error());
    co_return;
  }
  const ArDevice remote = *device;
  UI::kDialog(
      {.title = localized("homeRemoteDevice", "Remote Device"),
       .message = core::l10n::S::instance().format("homeRemoteDeviceContent", QStringList{address}),
       .confirmAction =
           [self, remote](DialogRoute& route) {
             route.close();
             if (self) self->connectDevice(remote);
           },
       .cancelLabel = localized("homeDisableRemoteDevice", "Disable Remote Device"),
       .cancelAction =
           [self](DialogRoute& route) {
             route.close();
             if (!self || self->links_.storage == nullptr) return;
             self->links_.storage->setShouldUseRemoteDevice(false);
             Q_EMIT self->settingsChanged();
           }});
}

void HomeController::refresh() { (void)refreshDevices(); }

QCoro::Task<void> HomeController::refreshDevices() {
  QPointer<HomeController> self(this);
  if (links_.bridge == nullptr) co_return;
  auto devices = co_await links_.bridge->refreshArDevices();
  if (!self) co_return;
  if (!devices) {
    log_failure("Failed to refresh the glasses: ", devices.error());
    co_return;
  }
  if (!devices->empty()) co_return;
  auto push = links_.push;
  UI::kDialog({.title = localized("homeNoGlassesDetectedTitle", "No glasses detected"),
               .message = localized("homePleaseConnectGlasses", "Please connect your glasses"),
               .confirmAction = [push](DialogRoute& route) {
                 route.close();
                 if (push) (void)push(QString::fromLatin1(core::pages::kDetectUsb), {});
               }});
}

void HomeController::openSettings() { (void)settings(); }

QCoro::Task<void> HomeController::settings() {
  QPointer<HomeController> self(this);
  if (!links_.push) co_return;
  co_await links_.push(QString::fromLatin1(core::pages::kSettings), {});
  // The remote and OpenXR switches take effect as soon as the settings close.
  if (self) Q_EMIT self->settingsChanged();
}

void HomeController::openMore() {
  if (links_.push) (void)links_.push(QString::fromLatin1(core::pages::kMoreDashboard), {});
}

}  // namespace app::features::home
