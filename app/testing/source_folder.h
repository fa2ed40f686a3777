#pragma once
// The app's own source folder, for tests that read its QML and tables: found from this header's
// compiled-in path (relative to the build folder with Ninja).

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QString>

namespace app::testing {

inline QDir app_source_folder() {
  const QDir build(QCoreApplication::applicationDirPath() + "/..");
  return QDir(QDir::cleanPath(
      QFileInfo(build.filePath(QString::fromUtf8(__FILE__))).absolutePath() + "/.."));
}

}  // namespace app::testing
