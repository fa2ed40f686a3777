#pragma once
// The renderer's browser-engine runtime ("Orvel Web Engine") on the UI side: whether the runtime
// folder holds a usable install and at which version, the download (checked against the size and
// SHA-256 of this platform's target) or a local ZIP, the staged install into the folder, its
// removal, and the download dialog. A runtime that ships with the program serves when the user
// has installed none.

#include <QtQml/qqmlregistration.h>
#include <QNetworkAccessManager>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>

#include <cstdint>
#include <functional>
#include <optional>

#include <QCoro/QCoroTask>
#include <tl/expected.hpp>

#include "app/services/web_engine/cef_download_dialog.h"
#include "app/services/web_engine/cef_target.h"

class QQmlEngine;
class QJSEngine;

namespace app::services {
class FileService;
}

namespace app::services::web_engine {

struct CefError {
  enum class Kind { State, Http, FileSystem, General };
  Kind kind = Kind::General;
  QString text;
};
using CefResult = tl::expected<void, CefError>;

/// Where the service looks, and what it downloads.
struct CefServiceSetup {
  QString runtimeFolder;  // the user's runtime folder
  QString bundledFolder;  // the runtime beside the program; may hold nothing
  QString downloadsFolder;
  std::function<std::optional<CefTargetInfo>()> target = &CefVersionProvider::getTarget;
  CefPlatformWords words = CefVersionProvider::platformWords();
  /// Whether a dialog can be shown now (a window with its dialog layer).
  std::function<bool()> canShowDialog;

  static CefServiceSetup of(const FileService& files);
};

class CefService : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_SINGLETON
  Q_PROPERTY(bool isSupported READ isSupported CONSTANT)
  Q_PROPERTY(QString architectureName READ architectureName CONSTANT)
  Q_PROPERTY(bool isInstalled READ isInstalled NOTIFY changed)
  Q_PROPERTY(bool isDownloading READ isDownloading NOTIFY changed)
  Q_PROPERTY(double downloadProgress READ downloadProgress NOTIFY changed)
  Q_PROPERTY(QString statusMessage READ statusMessage NOTIFY changed)
  Q_PROPERTY(bool updateAvailable READ updateAvailable NOTIFY changed)
  Q_PROPERTY(QObject* downloadDialog READ downloadDialogObject NOTIFY downloadDialogChanged)

 public:
  explicit CefService(CefServiceSetup setup, QObject* parent = nullptr);
  ~CefService() override;

  /// The registered service (a service without any runtime before start-up).
  static CefService* create(QQmlEngine*, QJSEngine*);

  /// One installation check.
  QCoro::Task<void> init();

  bool isSupported() const;
  QString platformKey() const { return setup_.words.platformKey; }
  QString architectureName() const { return setup_.words.architectureName; }
  QString targetArchiveName() const { return setup_.words.targetArchiveName; }
  QString cefDirectory() const { return setup_.runtimeFolder; }

  bool isInstalled() const { return installed_; }
  bool isDownloading() const { return downloading_; }
  double downloadProgress() const { return progress_; }
  QString statusMessage() const { return status_; }
  const std::optional<QString>& cefPath() const { return cef_path_; }
  const std::optional<std::int64_t>& installedSizeBytes() const { return size_; }
  const std::optional<QString>& installedVersion() const { return installed_version_; }
  const std::optional<CefTargetInfo>& targetInfo() const { return target_; }
  bool updateAvailable() const { return update_available_; }

  /// The folder holding a runtime: the user's, else the program's own; none when unsupported.
  std::optional<QString> getCefPath() const;
  /// Installed, and at the target's version (or the target names none).
  bool isCefAvailable() const;
  /// Refreshes every state but the install's own three.
  void checkInstallation();
  /// The trimmed address of this platform's archive; none when unsupported or empty.
  std::optional<QString> downloadUrl() const;

  /// The whole install from `customUrl` (an address, a "file://" address or a local path) or the
  /// target's address. Returns at once, without an error, while another install runs.
  QCoro::Task<CefResult> downloadAndInstall(std::optional<QString> customUrl = std::nullopt,
                                            std::optional<QString> customVersion = std::nullopt);
  /// Installs a local ZIP, recorded as the target's version.
  QCoro::Task<CefResult> installFromLocalFile(QString path);
  /// Removes the user's runtime folder, then checks again.
  CefResult deleteCef();

  /// Shows the download dialog; true when it closed after a successful install.
  QCoro::Task<bool> promptDownloadDialog(bool isUpdate = false,
                                         std::optional<QString> localZipPath = std::nullopt);
  CefDownloadDialog* downloadDialog() const { return dialog_; }
  QObject* downloadDialogObject() const;

 Q_SIGNALS:
  void changed();
  void downloadDialogChanged();

 private:
  QCoro::Task<CefResult> install(QString source, std::optional<QString> version);
  void setStatus(const QString& status);
  void setProgress(double progress);
  void setDownloading(bool downloading);

  CefServiceSetup setup_;
  QNetworkAccessManager network_;
  mutable std::optional<bool> supported_;
  bool installed_ = false;
  bool downloading_ = false;
  double progress_ = 0.0;
  QString status_;
  std::optional<QString> cef_path_;
  std::optional<std::int64_t> size_;
  std::optional<QString> installed_version_;
  std::optional<CefTargetInfo> target_;
  bool update_available_ = false;
  QPointer<CefDownloadDialog> dialog_;
};

/// Whether the registered service supports web apps; false before start-up.
bool web_apps_supported();

/// "Downloading 50.0 / 150.0 MB (33%)".
QString downloadProgressText(std::int64_t received, std::int64_t total);

}  // namespace app::services::web_engine
