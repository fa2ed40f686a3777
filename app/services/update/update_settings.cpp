#include "app/services/update/update_settings.h"

#include <QCoreApplication>
#include <QDesktopServices>

#include <cstdlib>

#include "app/core/logging/app_service.h"
#include "app/core/program_restart.h"
#include "app/services/update/feed_updater.h"
#include "app/services/update/package_install.h"
#include "app/services/update/package_signature.h"

#ifndef ORVELXR_UPDATE_SERVICE_URL
#define ORVELXR_UPDATE_SERVICE_URL ""
#endif
#ifndef ORVELXR_DOWNLOAD_PAGE
#define ORVELXR_DOWNLOAD_PAGE ""
#endif

namespace app::services::update {
namespace {

std::filesystem::path cache_folder() {
  if (const char* xdg = std::getenv("XDG_CACHE_HOME"); xdg != nullptr && *xdg == '/') {
    return std::filesystem::path(xdg) / "orvel_xr";
  }
  if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0') {
    return std::filesystem::path(home) / ".cache" / "orvel_xr";
  }
  return std::filesystem::temp_directory_path() / "orvel_xr";
}

}  // namespace

QString built_update_service() { return QStringLiteral(ORVELXR_UPDATE_SERVICE_URL); }

FeedUpdaterSettings built_updater_settings() {
  FeedUpdaterSettings settings;
  settings.currentVersion = core::logging::built_package_info().version;
  settings.publicKey = built_public_key().value_or(QByteArray());
  const auto install = running_install_folder();
  settings.userInstall = own_install(install);
  // This program started from the folder: what the last install kept aside can go.
  if (settings.userInstall) finish_earlier_install(install);
  settings.install = [install, current = settings.currentVersion](
                         const std::filesystem::path& package, const ReleaseItem&) {
    return install_package(package, install, current);
  };
  // The new program lies where this one was started from: the install took the folder's place.
  settings.restart = [] {
    core::ProgramRestart::shared().request(QCoreApplication::applicationFilePath());
  };
  settings.openUrl = [](const QUrl& url) { return QDesktopServices::openUrl(url); };
  settings.downloadPage = QStringLiteral(ORVELXR_DOWNLOAD_PAGE);
  settings.downloadFolder = cache_folder() / "updates";
  return settings;
}

}  // namespace app::services::update
