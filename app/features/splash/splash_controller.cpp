#include "app/features/splash/splash_controller.h"

#include <QFileInfo>
#include <QGuiApplication>
#include <QPointer>

#include <QCoro/QCoroTimer>

#include "app/core/dialogs/presenters.h"
#include "app/core/locator.h"
#include "app/core/router.h"
#include "app/features/splash/log.h"
#include "app/services/file_service.h"
#include "app/services/localized_text.h"
#include "app/services/native/native_bridge_service.h"
#include "app/services/storage_service.h"
#include "app/services/usb_rules_install.h"

namespace app::features::splash {
namespace {

using core::dialogs::UI;
using services::copy_to_system_clipboard;
using services::install_usb_rules;
using services::localized;
using services::system_rule_manager;

constexpr auto kFirstTimeKey = "isFirstTime";
constexpr auto kInstallerName = "installer.bat";

// Waits `time` on the event loop.
QCoro::Task<void> settle(std::chrono::milliseconds time) {
  QTimer timer;
  timer.setSingleShot(true);
  timer.start(time);
  co_await timer;
}

}  // namespace

QStringList StartCheckResults::missing() const {
  QStringList items;
  if (driver == false) items << QStringLiteral("driver");
  if (screen_recording == false) items << QStringLiteral("screenRecording");
  if (accessibility == false) items << QStringLiteral("accessibility");
  if (udev_rules == false) items << QStringLiteral("udev");
  return items;
}

SplashLinks SplashLinks::from_locator() {
  auto& locator = core::Locator::instance();
  SplashLinks links;
  links.bridge = locator.find<services::native::NativeBridgeService>();
  links.storage = locator.find<services::StorageService>();
  if (auto* files = locator.find<services::FileService>()) {
    links.driver_folder = files->virtualDisplayDriverFolder();
  }
  if (links.bridge != nullptr) links.api = &links.bridge->api();
  links.rules = system_rule_manager();
  links.go = [](const QString& page) {
    auto& router = core::AppRouter::shared();
    if (core::AppRouter::hasPage(page)) {
      router.go(page, {}, false);
      return;
    }
    log()->error(QStringLiteral("The page %1 is not part of this build").arg(page));
    log()->info(QStringLiteral("Leaving the splash for ") + kHomePage);
    router.go(QString::fromLatin1(kHomePage), {}, false);
  };
  links.copy_to_clipboard = copy_to_system_clipboard;
  return links;
}

SplashController::SplashController(QObject* parent)
    : SplashController(SplashLinks::from_locator(), parent) {}

SplashController::SplashController(SplashLinks links, QObject* parent)
    : QObject(parent), links_(std::move(links)) {
  connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState s) {
    if (s == Qt::ApplicationActive) start();
  });
}

void SplashController::set(std::optional<bool> StartCheckResults::*field, bool value) {
  results_.*field = value;
  Q_EMIT resultsChanged();
}

void SplashController::start() { (void)checkPermissions(); }

QCoro::Task<void> SplashController::checkPermissions() {
  QPointer<SplashController> self(this);
  if (left_) co_return;
  if (links_.api == nullptr || links_.bridge == nullptr) {
    log()->error(QStringLiteral("Start checks: the native services are missing"));
    co_return;
  }
  auto* api = links_.api;
  auto accessibility = co_await api->has_accessibility_permission();
  if (!self) co_return;
  if (!accessibility) {
    log()->error(QStringLiteral("Accessibility check failed: ") +
                 QString::fromStdString(accessibility.error().display()));
    co_return;
  }
  set(&StartCheckResults::accessibility, *accessibility);
  // Nothing on this platform withholds screen capture from the app.
  set(&StartCheckResults::screen_recording, true);

  auto driver =
      co_await api->virtual_display_check_driver_installed(links_.bridge->virtualDisplay());
  if (!self) co_return;
  if (!driver) {
    log()->error(QStringLiteral("Driver check failed: ") +
                 QString::fromStdString(driver.error().display()));
    co_return;
  }
  const bool not_needed =
      !links_.bridge->isVirtualDisplaySupported() || !links_.offers_driver_install;
  set(&StartCheckResults::driver, *driver || not_needed);

  set(&StartCheckResults::udev_rules, !links_.rules || links_.rules->has_rules_installed());
  if (results_.all_granted()) goToHome();
}

void SplashController::refresh() {
  start();
  UI::presentSuccess(localized("splashPermissionsRefreshed", "Refreshed permission status"));
}

void SplashController::goToHome() {
  // The screen leaves once: a second run of the checks (the window's activation) must not skip
  // the first-start page by leaving again.
  if (left_ || links_.storage == nullptr || !links_.go) return;
  left_ = true;
  auto& store = links_.storage->preferences();
  const auto first = store.get_bool(QString::fromLatin1(kFirstTimeKey));
  QString page = QString::fromLatin1(kHomePage);
  if (!first || *first) {
    (void)store.set_bool(QString::fromLatin1(kFirstTimeKey), false);
    page = QString::fromLatin1(kAppInfoPage);
  }
  log()->info(QStringLiteral("Leaving the splash for ") + page);
  links_.go(page);
}

void SplashController::requestAccessibilityPermission() { (void)requestAccessibility(); }

QCoro::Task<void> SplashController::requestAccessibility() {
  QPointer<SplashController> self(this);
  if (links_.api == nullptr) co_return;
  auto granted = co_await links_.api->request_accessibility_permission();
  if (!self) co_return;
  set(&StartCheckResults::accessibility, granted && *granted);
  if (!results_.accessibility.value_or(false)) {
    UI::presentError(
        localized("splashPermissionVerifyFailed", "Unable to verify permission status"));
  }
}

void SplashController::requestScreenRecordingPermission() {
  set(&StartCheckResults::screen_recording, true);
}

void SplashController::installDisplayDriver() { (void)installDriver(); }

QCoro::Task<void> SplashController::installDriver() {
  QPointer<SplashController> self(this);
  if (links_.bridge == nullptr || links_.api == nullptr) co_return;
  const auto fail = [](const QString& text) {
    UI::presentError(
        localized("splashInstallDriversError", "Failed to install drivers: {error}", {text}));
  };
  const QString installer = links_.driver_folder + QLatin1Char('/') + kInstallerName;
  if (links_.driver_folder.isEmpty() || !QFileInfo(installer).isFile()) {
    fail(localized("splashInstallerNotFound", "Installer file not found"));
    co_return;
  }
  auto started = co_await links_.bridge->runCommandAsAdmin(links_.driver_folder);
  if (!self) co_return;
  if (!started) {
    fail(QString::fromStdString(started.error().text));
    co_return;
  }
  co_await settle(links_.driver_settle);
  if (!self) co_return;
  auto driver =
      co_await links_.api->virtual_display_check_driver_installed(links_.bridge->virtualDisplay());
  if (!self) co_return;
  if (!driver) {
    fail(QString::fromStdString(driver.error().text));
    co_return;
  }
  set(&StartCheckResults::driver, *driver);
}

void SplashController::installLinuxUdevRules() { (void)installUdevRules(); }

QCoro::Task<void> SplashController::installUdevRules() {
  return install_usb_rules(links_.rules, links_.copy_to_clipboard, this);
}

}  // namespace app::features::splash
