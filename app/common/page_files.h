#pragma once
// Whether a page of another feature is part of this build, so a screen can leave it out.

#include <QtQml/qqmlregistration.h>
#include <QFile>
#include <QObject>
#include <QString>

namespace app::common {

class PageFiles : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_SINGLETON

 public:
  using QObject::QObject;
  /// `page` as "features/…/X.qml".
  Q_INVOKABLE bool exists(const QString& page) const {
    return QFile::exists(QStringLiteral(":/OrvelXr/") + page);
  }
};

}  // namespace app::common
