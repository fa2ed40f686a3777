#pragma once
// The texts of the common part (messages, dialogs, page frame) by localisation key. It answers
// with the English texts of the table until the localisation table is at hand, so callers
// already name each text by its key.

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
