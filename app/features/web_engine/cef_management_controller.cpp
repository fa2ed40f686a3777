#include "app/features/web_engine/cef_management_controller.h"

#include <chrono>

#include "app/core/dialogs/common_texts.h"
#include "app/core/dialogs/presenters.h"
#include "app/core/locator.h"
#include "app/services/file_service.h"
#include "app/services/storage_service.h"
#include "app/services/web_engine/cef_service.h"

namespace app::features::web_engine {
namespace {

using services::web_engine::CefService;
using UI = core::dialogs::UI;

CefService& registered_service() { return *CefService::create(nullptr, nullptr); }

}  // namespace

CefManagementController::CefManagementController(QObject* parent)
    : CefManagementController(registered_service(),
                              core::Locator::instance().find<services::StorageService>(),
                              core::Locator::instance().find<services::FileService>(), parent) {}

CefManagementController::CefManagementController(CefService& service,
                                                 services::StorageService* storage,
                                                 services::FileService* files, QObject* parent)
    : QObject(parent), service_(service), storage_(storage), files_(files) {
  connect(&service_, &CefService::changed, this, &CefManagementController::changed);
  if (storage_) {
    connect(storage_, &services::StorageService::webAppsEnabledChanged, this,
            &CefManagementController::changed);
  }
  service_.checkInstallation();
}

bool CefManagementController::supported() const { return service_.isSupported(); }

QString CefManagementController::architectureName() const { return service_.architectureName(); }

bool CefManagementController::webAppsEnabled() const {
  return storage_ != nullptr && storage_->webAppsEnabled();
}

void CefManagementController::setWebAppsEnabled(bool on) {
  if (storage_ != nullptr) storage_->setWebAppsEnabled(on);
}

QString CefManagementController::webAppsLine() const {
  return webAppsEnabled()
             ? QStringLiteral("Web applications and browser panels are enabled in AR Space.")
             : QStringLiteral(
                   "Web applications are disabled and will not be launched in AR Space.");
}

QString CefManagementController::badge() const {
  if (service_.updateAvailable()) return QStringLiteral("Update Required");
  if (service_.isInstalled()) return QStringLiteral("Installed & Ready");
  return QStringLiteral("Not Installed");
}

QString CefManagementController::badgeColor() const {
  if (service_.updateAvailable()) return QStringLiteral("#42a5f5");
  if (service_.isInstalled()) return QStringLiteral("#66bb6a");
  return QStringLiteral("#ffa726");
}

bool CefManagementController::installed() const { return service_.isInstalled(); }

QString CefManagementController::featureStatus() const {
  return webAppsEnabled() ? QStringLiteral("Enabled")
                          : QStringLiteral("Disabled (AR Space will skip WebApps)");
}

QString CefManagementController::installedVersionText() const {
  if (!service_.isInstalled()) return QStringLiteral("None");
  const auto& version = service_.installedVersion();
  if (version && !version->isEmpty()) return QStringLiteral("v") + *version;
  return QStringLiteral("Installed (Unversioned)");
}

QString CefManagementController::requiredVersionText() const {
  const auto& target = service_.targetInfo();
  return target ? QStringLiteral("v") + target->version : QStringLiteral("None");
}

QString CefManagementController::diskSpaceText() const {
  const auto& size = service_.installedSizeBytes();
  if (!size) return QStringLiteral("Unknown");
  return QString::number(double(*size) / 1048576.0, 'f', 1) + QStringLiteral(" MB");
}

QString CefManagementController::location() const {
  return service_.cefPath().value_or(QStringLiteral("Unknown"));
}

QString CefManagementController::mainButtonLabel() const {
  if (service_.updateAvailable() && service_.targetInfo()) {
    return QStringLiteral("Update to v") + service_.targetInfo()->version;
  }
  if (service_.isInstalled()) return QStringLiteral("Re-download / Repair");
  return QStringLiteral("Download Web Engine (~140 MB)");
}

bool CefManagementController::canDownload() const { return service_.downloadUrl().has_value(); }

bool CefManagementController::canOpenFolder() const {
  return service_.isInstalled() && service_.cefPath().has_value();
}

void CefManagementController::openDownloadDialog() {
  const bool update = service_.updateAvailable();
  std::optional<QString> noArchive;
  (void)service_.promptDownloadDialog(update, noArchive);
}

void CefManagementController::installLocalZip(const QString& path) {
  if (path.isEmpty()) return;
  std::optional<QString> archive = path;
  (void)service_.promptDownloadDialog(false, archive);
}

void CefManagementController::pickerFailed(const QString& error) {
  UI::presentWarning(QStringLiteral("Failed to select file: ") + error, std::chrono::seconds(4));
}

// The check itself changes nothing the user sees when all is well: its finding is told.
void CefManagementController::verify() {
  service_.checkInstallation();
  if (service_.updateAvailable()) {
    UI::presentWarning(
        QStringLiteral("Orvel Web Engine needs an update to ") + requiredVersionText(),
        std::chrono::seconds(4));
  } else if (service_.isInstalled()) {
    UI::presentSuccess(QStringLiteral("Orvel Web Engine is installed and ready"));
  } else {
    UI::presentWarning(QStringLiteral("Orvel Web Engine is not installed"),
                       std::chrono::seconds(4));
  }
}

void CefManagementController::openFolder() {
  if (files_ != nullptr && service_.cefPath()) (void)files_->openFolder(*service_.cefPath());
}

void CefManagementController::requestDelete() {
  QPointer<CefManagementController> self(this);
  core::dialogs::KDialog dialog;
  dialog.title = QStringLiteral("Delete Orvel Web Engine");
  dialog.message = QStringLiteral(
      "Are you sure you want to delete the downloaded Orvel Web Engine files? Web applications "
      "will not work in AR Space until re-downloaded.");
  dialog.confirmLabel = QStringLiteral("Delete");
  dialog.confirmAction = [self](core::dialogs::DialogRoute& route) {
    route.close(true);
    if (self) (void)self->service_.deleteCef();
  };
  UI::kDialog(std::move(dialog));
}

}  // namespace app::features::web_engine
