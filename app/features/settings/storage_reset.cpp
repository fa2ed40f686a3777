#include "app/features/settings/storage_reset.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace app::features::settings {

bool isResettableSettingsFile(const QString& fileName) {
  // The test is on the name alone: a folder path holding "json" or "calibration" must neither
  // widen nor stop the reset.
  if (fileName.contains(QStringLiteral("calibration"), Qt::CaseInsensitive)) return false;
  return fileName.endsWith(QStringLiteral(".json")) ||
         fileName.endsWith(QStringLiteral(".json.bad"));
}

tl::expected<int, ResetError> resetRiRididSettings(const QString& folder,
                                                   const std::function<void(const QString&)>& log) {
  log(QStringLiteral("Storage Directory: ") + folder);
  const QDir dir(folder);
  if (folder.isEmpty() || !dir.exists()) {
    return tl::unexpected(ResetError{ResetError::Kind::NoFolder,
                                     QStringLiteral("The storage folder does not exist")});
  }
  const QFileInfoList entries = dir.entryInfoList(
      QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
  log(QStringLiteral("Files: %1").arg(entries.size()));
  int deleted = 0;
  for (const QFileInfo& entry : entries) {
    // A link is never followed: what it points at may live anywhere.
    if (entry.isSymLink() || !entry.isFile() || !isResettableSettingsFile(entry.fileName())) {
      continue;
    }
    const QString path = entry.filePath();
    log(QStringLiteral("File: ") + path);
    QFile file(path);
    if (!file.remove()) {
      return tl::unexpected(
          ResetError{ResetError::Kind::DeleteFailed,
                     QStringLiteral("Could not delete %1: %2").arg(path, file.errorString())});
    }
    ++deleted;
  }
  log(QStringLiteral("Files deleted"));
  return deleted;
}

}  // namespace app::features::settings
