#pragma once
// The texts of the common part (messages, dialogs, page frame) by localisation key: the loaded
// localisation table's, or its English texts while none is loaded yet (a failure at start-up).

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QString>

#include <string_view>

namespace app::core::dialogs {

/// The text of `key`; the key itself when the common part has no such text.
QString common_text(std::string_view key);

/// The same lookup for QML.
class CommonTexts : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_SINGLETON

 public:
  using QObject::QObject;
  Q_INVOKABLE QString get(const QString& key) const { return common_text(key.toStdString()); }
};

}  // namespace app::core::dialogs
