#pragma once
// Opening a page of the module by its path, as the feature screens do: a page this build does
// not hold is logged instead of pushed. A popup of the module is opened over the window instead.

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <optional>

#include <QCoro/QCoroTask>

namespace app::core {

/// Pushes `page` through the router and completes with what it was popped with; none when the
/// page is missing or there is no navigator.
QCoro::Task<std::optional<QVariant>> openPage(QString page, QVariantMap properties = {});

/// Makes the popup `page` (a file of the module) over the window of the root navigator and opens
/// it; it goes once it has closed. False when there is no window or the popup could not be made.
bool openPopup(const QString& page);

/// `openPage` for QML handlers that do not wait for the page.
class PageOpener : public QObject {
  Q_OBJECT
  QML_ELEMENT

 public:
  using QObject::QObject;
  Q_INVOKABLE void open(const QString& page, const QVariantMap& properties = {}) {
    (void)openPage(page, properties);
  }
};

}  // namespace app::core
