#include "app/features/settings/settings_controller.h"

#include <QDesktopServices>
#include <QMetaMethod>
#include <QUrl>

#include "app/core/capabilities.h"
#include "app/core/controls/app_links.h"
#include "app/core/dialogs/presenters.h"
#include "app/core/l10n/app_locales.h"
#include "app/core/l10n/s.h"
#include "app/core/locator.h"
#include "app/core/page_opener.h"
#include "app/features/settings/log.h"
#include "app/features/settings/storage_reset.h"
#include "app/services/auth/auth_service.h"
#include "app/services/auth/auth_settings.h"
#include "app/services/riridid_service.h"
#include "app/services/storage_service.h"
#include "app/services/update/in_app_update_service.h"
#include "app/services/web_engine/cef_service.h"
#include "shared/common_kox/storage_manager.h"

namespace app::features::settings {
namespace {

using core::dialogs::DialogRoute;
using core::dialogs::UI;

// What `setAccountLinks` was given; the locator holds it.
struct GivenAccountLinks {
  AccountLinks links;
};

AccountLinks& accountLinks() {
  return core::Locator::instance()
      .get_or_add<GivenAccountLinks>(QStringLiteral("GivenAccountLinks"),
                                     [] { return std::make_shared<GivenAccountLinks>(); })
      .links;
}

QString text(const char* key) { return core::l10n::S::instance().text(QString::fromLatin1(key)); }

void logMissing(const char* what) {
  log()->info(QStringLiteral("%1 is not part of this build").arg(QLatin1String(what)));
}

}  // namespace

void setAccountLinks(AccountLinks links) { accountLinks() = std::move(links); }

// The sign-in and update services of the locator, for what the account links leave empty.
AccountLinks locatedAccountLinks(AccountLinks links) {
  auto& locator = core::Locator::instance();
  if (auto* auth = locator.find<services::auth::AuthService>()) {
    QPointer<services::auth::AuthService> service(auth);
    if (!links.currentUser) {
      links.currentUser = [service]() -> std::optional<AccountUser> {
        if (service.isNull() || !service->currentUser()) return std::nullopt;
        return AccountUser{service->currentUser()->displayName, service->currentUser()->email};
      };
      links.changeSources.emplace_back(auth, QByteArray("currentUserChanged()"));
    }
    if (!links.signOut) {
      links.signOut = [service]() -> QCoro::Task<void> {
        if (service) co_await service->signOutWithLoadingIndicator();
      };
    }
  }
  if (!links.checkForUpdates) {
    if (auto* update = locator.find<services::update::InAppUpdateService>()) {
      QPointer<services::update::InAppUpdateService> service(update);
      links.checkForUpdates = [service] {
        if (service) service->startCheck(false);
      };
    }
  }
  return links;
}

SettingsLinks defaultSettingsLinks() {
  SettingsLinks links;
  links.account = locatedAccountLinks(accountLinks());
  auto& locator = core::Locator::instance();
  links.rendererConnected = [] {
    auto* renderer = core::Locator::instance().find<services::RiRididService>();
    return renderer != nullptr && renderer->isConnected();
  };
  if (auto* renderer = locator.find<services::RiRididService>()) {
    links.changeSources.emplace_back(renderer, QByteArray("isConnectedChanged()"));
  }
  links.webAppsSupported = [] { return services::web_engine::web_apps_supported(); };
  links.webApps = [] {
    WebAppsState state;
    if (auto* storage = core::Locator::instance().find<services::StorageService>()) {
      state.webAppsEnabled = storage->webAppsEnabled();
    }
    if (auto* cef = core::Locator::instance().find<services::web_engine::CefService>()) {
      state.installed = cef->isInstalled();
    }
    return state;
  };
  links.storageFolder = []() -> core::Result<QString> {
    auto folder = common_kox::storage_manager::base_storage_directory();
    if (!folder) {
      return core::fail(core::ErrorKind::NotFound, QString::fromStdString(folder.error().message));
    }
    return QString::fromStdString(*folder);
  };
  links.openFolder = [](const QString& folder) -> core::Result<void> {
    if (!QDesktopServices::openUrl(QUrl::fromLocalFile(folder))) {
      return core::fail(core::ErrorKind::NotSupported,
                        QStringLiteral("no file browser could open ") + folder);
    }
    return {};
  };
  links.openUrl = [](const QString& url) { (void)QDesktopServices::openUrl(QUrl(url)); };
  links.openLogs = [] { core::logging::openLogDirectory(); };
  return links;
}

SettingsController::SettingsController(QObject* parent)
    : SettingsController(core::Locator::instance().get<services::StorageService>(),
                         defaultSettingsLinks(), parent) {}

SettingsController::SettingsController(services::StorageService& storage, SettingsLinks links,
                                       QObject* parent)
    : QObject(parent), storage_(storage), links_(std::move(links)) {
  connect(&storage_, &services::StorageService::webAppsEnabledChanged, this,
          &SettingsController::changed);
  connect(&storage_, &services::StorageService::appLocaleChanged, this,
          &SettingsController::changed);
  watch(links_.changeSources);
  watch(links_.account.changeSources);
}

void SettingsController::watch(
    const std::vector<std::pair<QPointer<QObject>, QByteArray>>& sources) {
  const QMetaMethod refresh = metaObject()->method(metaObject()->indexOfSignal("changed()"));
  for (const auto& [source, signal] : sources) {
    if (source.isNull()) continue;
    const int index = source->metaObject()->indexOfSignal(QMetaObject::normalizedSignature(signal));
    if (index < 0) {
      log()->error(QStringLiteral("No signal %1 to follow").arg(signal));
      continue;
    }
    connect(source, source->metaObject()->method(index), this, refresh);
  }
}

std::optional<AccountUser> SettingsController::user() const {
  return links_.account.currentUser ? links_.account.currentUser() : std::nullopt;
}

bool SettingsController::signInAvailable() const {
  if (links_.account.signInAvailable) return *links_.account.signInAvailable;
  static const bool built =
      services::auth::sign_in_available(services::auth::built_auth_settings());
  return built;
}

QString SettingsController::avatarLetter() const {
  const auto u = user();
  return u ? profileTile(*u).avatarLetter : QString();
}

QString SettingsController::profileTitle() const {
  const auto u = user();
  return u ? profileTile(*u).title : QString();
}

QString SettingsController::profileSubtitle() const {
  const auto u = user();
  return u ? profileTile(*u).subtitle.value_or(QString()) : QString();
}

QString SettingsController::languageLabel() const {
  return core::l10n::language_label(storage_.appLocale(), core::l10n::S::instance().current());
}

bool SettingsController::rendererConnected() const {
  return links_.rendererConnected && links_.rendererConnected();
}

bool SettingsController::webAppsSupported() const {
  return links_.webAppsSupported && links_.webAppsSupported();
}

WebAppsStatus SettingsController::status() const {
  WebAppsState state = links_.webApps ? links_.webApps() : WebAppsState{};
  state.webAppsEnabled = storage_.webAppsEnabled();
  return webAppsStatus(state);
}

QString SettingsController::webAppsStatusText() const { return status().text; }

QString SettingsController::webAppsStatusStyle() const {
  switch (status().style) {
    case StatusStyle::grey:
      return QStringLiteral("grey");
    case StatusStyle::accent:
      return QStringLiteral("accent");
    case StatusStyle::normal:
      break;
  }
  return QStringLiteral("normal");
}

bool SettingsController::supportsOpenXRDevice() {
  return core::Capabilities::supportsOpenXRDevice();
}

bool SettingsController::use6dof() const { return storage_.use6dof(); }
void SettingsController::setUse6dof(bool on) {
  storage_.setUse6dof(on);
  Q_EMIT changed();
}
bool SettingsController::usePassthroughMode() const { return storage_.usePassthroughMode(); }
void SettingsController::enablePassthroughMode(bool on) {
  storage_.setUsePassthroughMode(on);
  Q_EMIT changed();
}
bool SettingsController::useRemoteDevice() const { return storage_.shouldUseRemoteDevice(); }
void SettingsController::setUseRemoteDevice(bool on) {
  storage_.setShouldUseRemoteDevice(on);
  Q_EMIT changed();
}
bool SettingsController::useOpenXrDevice() const { return storage_.shouldUseOpenXrDevice(); }
void SettingsController::setUseOpenXrDevice(bool on) {
  storage_.setShouldUseOpenXrDevice(on);
  Q_EMIT changed();
}

void SettingsController::open(const QString& page, bool rebuild, const QVariantMap& properties) {
  [](QPointer<SettingsController> self, QString page, bool rebuild,
     QVariantMap properties) -> QCoro::Task<void> {
    co_await core::openPage(page, properties);
    if (rebuild && self) self->refresh();
  }(this, page, rebuild, properties);
}

void SettingsController::confirmSignOut() {
  const AccountUser who = user().value_or(AccountUser{});
  QPointer<SettingsController> self(this);
  UI::kDialog({.title = QStringLiteral("Sign Out"),
               .message = signOutMessage(who),
               .confirmAction =
                   [self](DialogRoute& route) {
                     route.close(true);
                     if (self) (void)self->signOutAndClose();
                   },
               .cancelLabel = text("actionCancel"),
               .confirmLabel = QStringLiteral("Sign Out"),
               .cancelAction = [](DialogRoute& route) { route.close(false); }});
}

QCoro::Task<void> SettingsController::signOutAndClose() {
  QPointer<SettingsController> self(this);
  // Kept in this frame: the page, and its links, may go while signing out.
  if (const auto signOut = links_.account.signOut) co_await signOut();
  if (self) Q_EMIT self->closeRequested();
}

void SettingsController::openLanguage() {
  open(QStringLiteral("features/settings/LanguageSelectionView.qml"), true);
}
void SettingsController::openHotkeys() {
  open(QStringLiteral("features/hotkeys/ManageHotkey.qml"), false);
}
void SettingsController::openGlassesSettings() {
  open(QStringLiteral("features/glasses/GlassesSettingsView.qml"), false);
}
void SettingsController::openLogs() {
  if (links_.openLogs) links_.openLogs();
}
void SettingsController::openInstructions() {
  if (links_.openUrl) links_.openUrl(core::controls::AppLinks::docs());
}
void SettingsController::openFeatures() {
  if (links_.openUrl) links_.openUrl(core::controls::AppLinks::features());
}
void SettingsController::openContact() {
  if (links_.openUrl) links_.openUrl(core::controls::AppLinks::contact());
}
void SettingsController::openSupport() {
  if (links_.openUrl) links_.openUrl(core::controls::AppLinks::support());
}
void SettingsController::checkForUpdates() {
  if (links_.account.checkForUpdates) {
    links_.account.checkForUpdates();
  } else {
    logMissing("The update check");
  }
}

void SettingsController::openLicense() {
  open(QStringLiteral("features/settings/LicensePage.qml"), false);
}
void SettingsController::openGpuSettings() {
  open(QStringLiteral("features/settings/RiRididGpuSettingsView.qml"), true);
}
void SettingsController::openWebApps() {
  open(QStringLiteral("features/web_engine/CefManagementView.qml"), true);
}
void SettingsController::openUsbDevices() {
  open(QStringLiteral("features/settings/DetectUsbView.qml"), false);
}
void SettingsController::openHandGestures() {
  open(QStringLiteral("features/settings/HandGestureSettingsView.qml"), true);
}

void SettingsController::confirmReset() {
  QPointer<SettingsController> self(this);
  UI::kDialog(
      {.title = text("settingsResetRiRidid"),
       .message = text("settingsResetRiRididConfirm"),
       .confirmAction =
           [self](DialogRoute& route) {
             route.close();
             if (self) self->resetRiRididSettings();
           },
       .extraActions = {core::dialogs::adaptiveAction(text("actionManage"),
                                                      [self](DialogRoute& route) {
                                                        route.close();
                                                        if (self)
                                                          self->openRiRididStorageDirectory();
                                                      })},
       .cancelLabel = text("actionCancel"),
       .confirmLabel = text("actionReset")});
}

void SettingsController::resetRiRididSettings() {
  const auto folder = links_.storageFolder ? links_.storageFolder() : core::Result<QString>();
  if (!folder) {
    log()->error(QStringLiteral("Cannot reset RiRidid settings: ") + folder.error().text);
    return;
  }
  if (auto reset =
          settings::resetRiRididSettings(*folder, [](const QString& text) { log()->debug(text); });
      !reset) {
    log()->error(reset.error().text);
  }
}

void SettingsController::openRiRididStorageDirectory() {
  const auto folder = links_.storageFolder ? links_.storageFolder() : core::Result<QString>();
  core::Result<void> opened = tl::unexpected(folder ? core::Error{} : folder.error());
  if (folder) {
    log()->debug(QStringLiteral("Storage Directory: ") + *folder);
    opened = links_.openFolder ? links_.openFolder(*folder)
                               : core::fail(core::ErrorKind::NotSupported, QString());
  }
  if (!opened) {
    UI::presentError(core::l10n::S::instance().format(QStringLiteral("settingsOpenStorageError"),
                                                      QStringList{opened.error().text}));
  }
}

}  // namespace app::features::settings
