#pragma once
// The download dialog's logic for one asset: its EXR choices by resolution (the first 2k or 1k
// one chosen), the download into the asset's environment folder with its progress, and the
// export of the downloaded file. Closing the dialog does not stop a download; its result is
// then dropped.

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <filesystem>
#include <optional>
#include <vector>

#include <QCoro/QCoroTask>

#include "app/services/poly_haven_service.h"

namespace app::services {
class FileService;
}

namespace app::features::environments {

class PolyHavenDownloadController : public QObject {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(QString assetId READ assetId WRITE setAssetId NOTIFY changed)
  Q_PROPERTY(bool loading READ loading NOTIFY changed)
  Q_PROPERTY(QString error READ error NOTIFY changed)
  Q_PROPERTY(QStringList labels READ labels NOTIFY changed)
  /// The drop-down's value: the selected option, else the first; -1 without options.
  Q_PROPERTY(int selectedIndex READ selectedIndex NOTIFY changed)
  Q_PROPERTY(bool hasSelection READ hasSelection NOTIFY changed)
  /// "File Size: …" for a selected option with a size, else "".
  Q_PROPERTY(QString sizeText READ sizeText NOTIFY changed)
  Q_PROPERTY(bool downloading READ downloading NOTIFY changed)
  Q_PROPERTY(double progress READ progress NOTIFY progressChanged)
  Q_PROPERTY(QString percentText READ percentText NOTIFY progressChanged)
  Q_PROPERTY(bool downloaded READ downloaded NOTIFY changed)

 public:
  explicit PolyHavenDownloadController(QObject* parent = nullptr);
  PolyHavenDownloadController(services::PolyHavenService& service, services::FileService& files,
                              QObject* parent = nullptr);

  QString assetId() const { return assetId_; }
  void setAssetId(const QString& id);
  bool loading() const { return loading_; }
  QString error() const { return error_; }
  QStringList labels() const;
  int selectedIndex() const;
  bool hasSelection() const { return selected_.has_value(); }
  QString sizeText() const;
  bool downloading() const { return downloading_; }
  double progress() const { return progress_; }
  QString percentText() const;
  bool downloaded() const { return downloadedFile_.has_value(); }
  const std::vector<services::PolyHavenDownloadOption>& options() const { return options_; }
  std::optional<std::filesystem::path> downloadedFile() const { return downloadedFile_; }

  /// Loads the asset's choices (the dialog does this as it opens).
  Q_INVOKABLE void loadOptions();
  QCoro::Task<void> load();
  Q_INVOKABLE void select(int index);
  Q_INVOKABLE void startDownload();
  QCoro::Task<void> download();
  /// Where an export is suggested; empty without a downloaded file.
  Q_INVOKABLE QUrl exportTarget() const;
  Q_INVOKABLE void exportDownloadedFile(const QUrl& target);

 Q_SIGNALS:
  void changed();
  void progressChanged();

 private:
  void findBestOption();

  services::PolyHavenService& service_;
  services::FileService& files_;
  QString assetId_;
  bool loading_ = true;
  QString error_;
  std::vector<services::PolyHavenDownloadOption> options_;
  std::optional<std::size_t> selected_;
  bool downloading_ = false;
  double progress_ = 0.0;
  std::optional<std::filesystem::path> downloadedFile_;
};

}  // namespace app::features::environments
