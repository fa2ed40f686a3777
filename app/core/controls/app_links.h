#pragma once
// The web pages the link buttons open in the system's browser; settings of the build.

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QString>

namespace app::core::controls {

class AppLinks : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_SINGLETON
  Q_PROPERTY(QString docs READ docs CONSTANT)
  Q_PROPERTY(QString contact READ contact CONSTANT)
  Q_PROPERTY(QString support READ support CONSTANT)
  Q_PROPERTY(QString features READ features CONSTANT)
  Q_PROPERTY(QString immersiveSpace READ immersiveSpace CONSTANT)
  Q_PROPERTY(QString legalNotice READ legalNotice CONSTANT)

 public:
  using QObject::QObject;

  /// The getting-started page of the documentation site.
  static QString docs();
  /// The documentation site's page at `path` ("/docs/features/steamvr").
  Q_INVOKABLE static QString docsPage(const QString& path);
  /// The home page of the product's web site.
  static QString contact();
  /// The maker's donation page.
  static QString support();
  /// The features page of the documentation site.
  static QString features();
  /// The documentation page of the immersive space (environments around the AR space).
  static QString immersiveSpace();
  /// The one-line legal notice of the licence page.
  static QString legalNotice();
};

}  // namespace app::core::controls
