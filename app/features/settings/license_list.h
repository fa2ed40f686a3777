#pragma once
// The licence page's list: the open-source notices the app registered at start, read when the
// page is built.

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QVariantList>

namespace app::features::settings {

class LicenseList : public QObject {
  Q_OBJECT
  QML_ELEMENT
  /// One map per notice: "packages" (the names, comma-separated) and "text".
  Q_PROPERTY(QVariantList entries READ entries CONSTANT)

 public:
  using QObject::QObject;
  QVariantList entries() const;
};

}  // namespace app::features::settings
