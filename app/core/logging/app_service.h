#pragma once
// The application's version and package name, read once from the build's package information.

#include <QObject>
#include <QString>

#include "platform/error.h"

namespace app::core::logging {

/// What a build says about itself; empty texts mean the build carries no package information.
struct PackageInfo {
  QString version;
  QString packageName;
};

/// The package information this build was made with.
PackageInfo built_package_info();

class AppService : public QObject {
  Q_OBJECT
  Q_PROPERTY(QString appVersion READ appVersion CONSTANT)
  Q_PROPERTY(QString packageName READ packageName CONSTANT)

 public:
  explicit AppService(PackageInfo source = built_package_info(), QObject* parent = nullptr);

  /// Reads the version and package name; fails when the package information is missing.
  platform::Result<void> init();
  platform::Result<void> loadAppVersion();

  QString appVersion() const { return appVersion_; }
  QString packageName() const { return packageName_; }

 private:
  PackageInfo source_;
  QString appVersion_;
  QString packageName_;
};

}  // namespace app::core::logging
