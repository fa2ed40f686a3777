#pragma once
// The "Web Applications" settings screen's state: the stored web-apps switch and what the
// web-engine service reports, as the texts the screen shows, with the screen's actions.

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QPointer>
#include <QString>

namespace app::services {
class FileService;
class StorageService;
namespace web_engine {
class CefService;
}
}  // namespace app::services

namespace app::features::web_engine {

class CefManagementController : public QObject {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(bool supported READ supported CONSTANT)
  Q_PROPERTY(QString architectureName READ architectureName CONSTANT)
  Q_PROPERTY(bool webAppsEnabled READ webAppsEnabled WRITE setWebAppsEnabled NOTIFY changed)
  Q_PROPERTY(QString webAppsLine READ webAppsLine NOTIFY changed)
  Q_PROPERTY(QString badge READ badge NOTIFY changed)
  Q_PROPERTY(QString badgeColor READ badgeColor NOTIFY changed)
  Q_PROPERTY(bool installed READ installed NOTIFY changed)
  Q_PROPERTY(QString featureStatus READ featureStatus NOTIFY changed)
  Q_PROPERTY(QString installedVersionText READ installedVersionText NOTIFY changed)
  Q_PROPERTY(QString requiredVersionText READ requiredVersionText NOTIFY changed)
  Q_PROPERTY(QString diskSpaceText READ diskSpaceText NOTIFY changed)
  Q_PROPERTY(QString location READ location NOTIFY changed)
  Q_PROPERTY(QString mainButtonLabel READ mainButtonLabel NOTIFY changed)
  Q_PROPERTY(bool canDownload READ canDownload CONSTANT)
  Q_PROPERTY(bool canOpenFolder READ canOpenFolder NOTIFY changed)

 public:
  /// On the registered services; starts an installation check.
  explicit CefManagementController(QObject* parent = nullptr);
  CefManagementController(services::web_engine::CefService& service,
                          services::StorageService* storage, services::FileService* files,
                          QObject* parent = nullptr);

  bool supported() const;
  QString architectureName() const;
  bool webAppsEnabled() const;
  void setWebAppsEnabled(bool on);
  QString webAppsLine() const;
  /// "Update Required", "Installed & Ready" or "Not Installed".
  QString badge() const;
  QString badgeColor() const;
  bool installed() const;
  QString featureStatus() const;
  QString installedVersionText() const;
  QString requiredVersionText() const;
  QString diskSpaceText() const;
  QString location() const;
  QString mainButtonLabel() const;
  /// Whether this build names where to download the runtime; the main button shows only then.
  bool canDownload() const;
  bool canOpenFolder() const;

  /// The main button: the download dialog, in update mode when an update is due.
  Q_INVOKABLE void openDownloadDialog();
  /// A ZIP picked with "Install from Local ZIP...".
  Q_INVOKABLE void installLocalZip(const QString& path);
  Q_INVOKABLE void pickerFailed(const QString& error);
  Q_INVOKABLE void verify();
  Q_INVOKABLE void openFolder();
  /// Asks first; deletes on "Delete".
  Q_INVOKABLE void requestDelete();

 Q_SIGNALS:
  void changed();

 private:
  services::web_engine::CefService& service_;
  QPointer<services::StorageService> storage_;
  services::FileService* files_ = nullptr;
};

}  // namespace app::features::web_engine
