#pragma once
// The environment manager's logic: the environments of the assets folder as cards, the one that
// the renderer shows around the user (the renderer service's immersive assets), imports of a
// file, a ZIP archive or a glTF folder under a checked name, exports of one file, and the assets
// folder shown in the file manager.

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QString>
#include <QUrl>
#include <QVariantList>

#include <filesystem>
#include <functional>
#include <vector>

#include <QCoro/QCoroTask>

#include "app/features/environments/environment_files.h"
#include "shared/common_kox/data/immersive_asset.h"

namespace app::services {
class FileService;
class RiRididService;
}  // namespace app::services

namespace app::features::environments {

/// The Poly Haven page, by its module path.
inline constexpr auto kPolyHavenBrowserPage = "features/environments/PolyHavenBrowserPage.qml";

class ManageEnvironmentController : public QObject {
  Q_OBJECT
  QML_ELEMENT
  /// One map per environment file: "name", "path", "fileName", "image" (an HDRI rather than a
  /// model) and "active".
  Q_PROPERTY(QVariantList entries READ entries NOTIFY changed)
  Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)
  /// The documentation page of the immersive space.
  Q_PROPERTY(QString docsUrl READ docsUrl CONSTANT)

 public:
  /// Takes the file and renderer services from the locator.
  explicit ManageEnvironmentController(QObject* parent = nullptr);
  ManageEnvironmentController(services::FileService& files, services::RiRididService& renderer,
                              QObject* parent = nullptr);

  QVariantList entries() const;
  bool busy() const { return busy_; }
  QString docsUrl() const;
  const std::vector<common_kox::data::ImmersiveAsset>& assets() const { return entries_; }

  /// Reads the assets folder again (created when missing).
  Q_INVOKABLE void loadGtlfFiles();
  /// Tapping an entry: the active one goes, another becomes the only active one.
  Q_INVOKABLE void toggle(int index);
  /// The entry's switch.
  Q_INVOKABLE void setActive(int index, bool on);

  /// The name to suggest for a chosen file or folder (cleaned), or "" after telling the user why
  /// it cannot be imported.
  Q_INVOKABLE QString fileSuggestion(const QUrl& file);
  Q_INVOKABLE QString folderSuggestion(const QUrl& folder);
  Q_INVOKABLE QString cleanName(const QString& suggestion) const;
  /// The name dialog's error for `name`, "" when it may be taken.
  Q_INVOKABLE QString nameError(const QString& name) const;

  /// Imports under the accepted name in the background, then reloads and says how it went.
  Q_INVOKABLE void importFile(const QUrl& file, const QString& name);
  Q_INVOKABLE void importFolder(const QUrl& folder, const QString& name);
  QCoro::Task<bool> handleFileSelection(std::filesystem::path file, QString name);
  QCoro::Task<bool> handleFolderSelection(std::filesystem::path folder, QString name);

  /// Where an export is suggested (the entry's file name in the documents folder); empty when
  /// the entry's file is gone, which exports nothing.
  Q_INVOKABLE QUrl exportTarget(int index) const;
  /// Writes a copy of the entry's file where the save dialog said.
  Q_INVOKABLE void exportAsset(int index, const QUrl& target);
  Q_INVOKABLE void openAssetsFolder();
  /// Opens the Poly Haven page and lists the assets again once it is closed, so that what was
  /// downloaded there shows.
  Q_INVOKABLE void browsePolyHaven();
  QCoro::Task<void> browse();

 Q_SIGNALS:
  void changed();
  void busyChanged();

 private:
  std::filesystem::path assetsFolder() const;
  /// Runs the copy in the background, lists again and shows the text of `success` or the error.
  QCoro::Task<bool> runImport(std::function<EnvironmentResult<void>()> copy, QString success);
  void setBusy(bool busy);
  bool isActive(const common_kox::data::ImmersiveAsset& entry) const;

  services::FileService& files_;
  services::RiRididService& renderer_;
  std::vector<common_kox::data::ImmersiveAsset> entries_;
  bool busy_ = false;
};

}  // namespace app::features::environments
