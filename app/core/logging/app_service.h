#pragma once
// The application's version and package name, read once from the build's package information.

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QString>

#include "platform/error.h"

class QQmlEngine;
class QJSEngine;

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
  QML_ELEMENT
  QML_SINGLETON
  Q_PROPERTY(QString appVersion READ appVersion CONSTANT)
  Q_PROPERTY(QString packageName READ packageName CONSTANT)

 public:
  // No default constructor: QML would make its own instance with it instead of calling create.
  explicit AppService(PackageInfo source, QObject* parent = nullptr);

  /// The registered service; before start-up has registered one, a service read from the build.
  static AppService* create(QQmlEngine*, QJSEngine*);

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
