#include "app/services/web_engine/cef_service.h"

#include <QFileInfo>
#include <QJSEngine>
#include <QUrl>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <system_error>

#include <QCoro/QCoroSignal>

#include "app/core/dialogs/presenters.h"
#include "app/core/locator.h"
#include "app/services/checked_download.h"
#include "app/services/file_service.h"
#include "app/services/online_http.h"
#include "app/services/web_engine/cef_download_dialog.h"
#include "app/services/web_engine/log.h"
#include "app/services/web_engine/runtime_folder.h"

namespace app::services::web_engine {
namespace {

namespace fs = std::filesystem;

fs::path to_path(const QString& path) { return fs::path(path.toStdString()); }

tl::unexpected<CefError> fail(CefError::Kind kind, QString text) {
  return tl::unexpected(CefError{kind, std::move(text)});
}

// The largest archive taken when the target names no size.
constexpr std::int64_t kMaxArchiveBytes = std::int64_t{1} << 30;

}  // namespace

QString downloadProgressText(std::int64_t received, std::int64_t total) {
  const double fraction = std::clamp(double(received) / double(total), 0.0, 1.0);
  const auto megabytes = [](std::int64_t bytes) {
    return QString::number(double(bytes) / 1048576.0, 'f', 1);
  };
  return QStringLiteral("Downloading %1 / %2 MB (%3%)")
      .arg(megabytes(received), megabytes(total))
      .arg(std::lround(fraction * 100.0));
}

bool web_apps_supported() {
  const auto* service = core::Locator::instance().find<CefService>();
  return service != nullptr && service->isSupported();
}

CefServiceSetup CefServiceSetup::of(const FileService& files) {
  CefServiceSetup setup;
  setup.runtimeFolder = files.cefDirectory();
  setup.bundledFolder = files.getLinuxBundledFilePath(QStringLiteral("orvel_web_engine"));
  setup.downloadsFolder = services::downloadsFolder();
  setup.canShowDialog = [] { return core::dialogs::Presenters::shared().host() != nullptr; };
  return setup;
}

CefService::CefService(CefServiceSetup setup, QObject* parent)
    : QObject(parent), setup_(std::move(setup)) {}

CefService::~CefService() = default;

CefService* CefService::create(QQmlEngine*, QJSEngine*) {
  if (auto* registered = core::Locator::instance().find<CefService>()) {
    QJSEngine::setObjectOwnership(registered, QJSEngine::CppOwnership);
    return registered;
  }
  // A screen shown before start-up (or in a test) sees no runtime and no download, from a
  // service its engine ends.
  CefServiceSetup setup;
  setup.target = [] { return std::optional<CefTargetInfo>(); };
  return new CefService(std::move(setup));
}

QCoro::Task<void> CefService::init() {
  checkInstallation();
  co_return;
}

bool CefService::isSupported() const {
  if (!supported_) {
    const auto target = setup_.target();
    const bool downloadable = target && !target->url.trimmed().isEmpty();
    // The program's own runtime also makes web apps work where nothing can be downloaded.
    supported_ = downloadable ||
                 (!setup_.bundledFolder.isEmpty() && holds_runtime(to_path(setup_.bundledFolder)));
  }
  return *supported_;
}

std::optional<QString> CefService::getCefPath() const {
  if (!isSupported()) return std::nullopt;
  for (const QString& folder : {setup_.runtimeFolder, setup_.bundledFolder}) {
    if (!folder.isEmpty() && holds_runtime(to_path(folder))) return folder;
  }
  return std::nullopt;
}

bool CefService::isCefAvailable() const {
  const auto path = getCefPath();
  if (!path) return false;
  // The program's own runtime is built with it, so it is always the one it needs.
  if (*path == setup_.bundledFolder && *path != setup_.runtimeFolder) return true;
  const auto installed = read_installed_version(to_path(*path));
  const std::optional<QString> wanted = target_ ? std::optional(target_->version) : std::nullopt;
  if (!wanted || wanted->trimmed().isEmpty()) return true;
  return installed && installed->trimmed() == wanted->trimmed();
}

void CefService::checkInstallation() {
  target_ = setup_.target();
  if (!isSupported()) {
    cef_path_.reset();
    installed_ = false;
    size_.reset();
    installed_version_.reset();
    update_available_ = false;
    Q_EMIT changed();
    return;
  }
  cef_path_ = getCefPath();
  installed_ = cef_path_.has_value();
  size_.reset();
  installed_version_.reset();
  if (cef_path_) {
    size_ = folder_size(to_path(*cef_path_));
    QString problem;
    installed_version_ = read_installed_version(to_path(*cef_path_), &problem);
    if (!problem.isEmpty()) {
      log()->debug(
          QStringLiteral("Could not read version.json from %1: %2").arg(*cef_path_, problem));
    }
  }
  update_available_ = installed_ && installed_version_ && target_ &&
                      !target_->version.trimmed().isEmpty() &&
                      installed_version_->trimmed() != target_->version.trimmed();
  Q_EMIT changed();
}

std::optional<QString> CefService::downloadUrl() const {
  if (!isSupported()) return std::nullopt;
  const auto target = target_ ? target_ : setup_.target();
  if (!target) return std::nullopt;
  const QString url = target->url.trimmed();
  if (url.isEmpty()) return std::nullopt;
  return url;
}

QCoro::Task<CefResult> CefService::downloadAndInstall(std::optional<QString> customUrl,
                                                      std::optional<QString> customVersion) {
  if (downloading_) co_return CefResult{};
  if (!isSupported()) {
    co_return fail(CefError::Kind::State,
                   QStringLiteral("Orvel Web Engine is not supported for %1.").arg(platformKey()));
  }
  if (!target_) checkInstallation();
  const std::optional<QString> source = customUrl ? customUrl : downloadUrl();
  if (!source || source->isEmpty()) {
    co_return fail(CefError::Kind::State,
                   QStringLiteral("No download URL available for %1.").arg(platformKey()));
  }
  std::optional<QString> version = customVersion;
  if (!version && target_) version = target_->version;
  setDownloading(true);
  setProgress(0.0);
  setStatus(QStringLiteral("Preparing download..."));
  QString sourceText = *source;
  auto result = co_await install(std::move(sourceText), std::move(version));
  if (!result) {
    log()->error(QStringLiteral("Failed to download and install Orvel Web Engine: %1")
                     .arg(result.error().text));
    setStatus(QStringLiteral("Error: ") + result.error().text);
  }
  setDownloading(false);
  co_return result;
}

QCoro::Task<CefResult> CefService::install(QString source, std::optional<QString> version) {
  const fs::path runtime = to_path(setup_.runtimeFolder);
  // A local archive is read where it lies; a download goes to a fresh private file.
  DownloadedFile downloaded;
  QString archive;
  const bool fileUrl = source.startsWith(QLatin1String("file://"));
  if (fileUrl || QFileInfo(source).isFile()) {
    archive = fileUrl ? QUrl(source).toLocalFile() : source;
    setStatus(QStringLiteral("Copying local archive..."));
    if (!QFileInfo(archive).isFile()) {
      co_return fail(CefError::Kind::FileSystem,
                     QStringLiteral("Selected archive file does not exist: ") + archive);
    }
    setProgress(0.5);
  } else {
    const QUrl url(source);
    log()->info(QStringLiteral("Downloading Orvel Web Engine archive from: %1")
                    .arg(online::loggable_url(url)));
    if (!target_ || target_->sha256.isEmpty()) {
      co_return fail(CefError::Kind::General,
                     QStringLiteral("This build names no SHA-256 for the Orvel Web Engine archive, "
                                    "so it is not downloaded"));
    }
    DownloadCheck check;
    if (target_->sizeBytes > 0) check.sizeBytes = target_->sizeBytes;
    check.sha256 = target_->sha256;
    check.maxBytes = std::max<std::int64_t>(target_->sizeBytes, kMaxArchiveBytes);
    check.timeout = std::chrono::minutes(30);
    QPointer<CefService> self(this);
    std::function<void(std::int64_t, std::int64_t)> progress = [self](std::int64_t received,
                                                                      std::int64_t total) {
      if (!self || total < 1) return;
      self->setProgress(std::clamp(double(received) / double(total), 0.0, 1.0));
      self->setStatus(downloadProgressText(received, total));
    };
    const QString pattern = QStringLiteral("orvel_web_engine-XXXXXX.zip");
    auto fetched =
        co_await downloadChecked(network_, url, setup_.downloadsFolder, pattern, check, progress);
    if (!fetched) {
      if (fetched.error().status != 0) {
        co_return fail(CefError::Kind::Http,
                       QStringLiteral("Failed to download Orvel Web Engine: HTTP %1")
                           .arg(fetched.error().status));
      }
      co_return fail(CefError::Kind::General, fetched.error().text);
    }
    downloaded = *fetched;
    archive = downloaded.path();
  }
  setStatus(QStringLiteral("Extracting Orvel Web Engine..."));
  log()->info(QStringLiteral("Extracting %1 to %2 on %3")
                  .arg(archive, setup_.runtimeFolder, setup_.words.systemWord));
  setStatus(QStringLiteral("Configuring permissions..."));
  if (auto installed = install_runtime_archive(to_path(archive), runtime); !installed) {
    co_return fail(CefError::Kind::General, installed.error().text);
  }
  if (version && !version->isEmpty()) {
    if (auto problem = write_version_json(runtime, *version, setup_.words.architecture,
                                          platformKey(), source)) {
      log()->debug(QStringLiteral("Could not write version.json: ") + *problem);
    }
  }
  setStatus(QStringLiteral("Installation complete!"));
  checkInstallation();
  co_return CefResult{};
}

QCoro::Task<CefResult> CefService::installFromLocalFile(QString path) {
  if (!QFileInfo(path).isFile()) {
    co_return fail(CefError::Kind::FileSystem,
                   QStringLiteral("Selected archive file does not exist: ") + path);
  }
  if (!target_) checkInstallation();
  std::optional<QString> source = path;
  std::optional<QString> version = target_ ? std::optional(target_->version) : std::nullopt;
  co_return co_await downloadAndInstall(source, version);
}

CefResult CefService::deleteCef() {
  std::error_code error;
  const fs::path folder = to_path(setup_.runtimeFolder);
  if (!setup_.runtimeFolder.isEmpty() && fs::exists(fs::symlink_status(folder, error))) {
    fs::remove_all(folder, error);
  }
  if (error) {
    const QString text = QString::fromStdString(error.message());
    log()->error(QStringLiteral("Failed to delete Orvel Web Engine: ") + text);
    return fail(CefError::Kind::FileSystem, text);
  }
  checkInstallation();
  return {};
}

QCoro::Task<bool> CefService::promptDownloadDialog(bool isUpdate,
                                                   std::optional<QString> localZipPath) {
  if (!isSupported() || !setup_.canShowDialog || !setup_.canShowDialog()) co_return false;
  if (dialog_) dialog_->cancel();
  auto* dialog = new CefDownloadDialog(*this, isUpdate, localZipPath.value_or(QString()), this);
  dialog_ = dialog;
  Q_EMIT downloadDialogChanged();
  const bool result = co_await qCoro(dialog, &CefDownloadDialog::closed);
  if (dialog_ == dialog) {
    dialog_ = nullptr;
    Q_EMIT downloadDialogChanged();
  }
  dialog->deleteLater();
  co_return result;
}

QObject* CefService::downloadDialogObject() const { return dialog_.data(); }

void CefService::setStatus(const QString& status) {
  if (status_ == status) return;
  status_ = status;
  Q_EMIT changed();
}

void CefService::setProgress(double progress) {
  if (progress_ == progress) return;
  progress_ = progress;
  Q_EMIT changed();
}

void CefService::setDownloading(bool downloading) {
  if (downloading_ == downloading) return;
  downloading_ = downloading;
  Q_EMIT changed();
}

}  // namespace app::services::web_engine
