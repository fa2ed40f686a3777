#pragma once
// The texts of the common part (messages, dialogs, page frame) by localisation key: the loaded
// localisation table's, or its English texts while none is loaded yet (a failure at start-up).

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QString>
#include <QVariantMap>

#include <string_view>

namespace app::core::dialogs {

/// The text of `key`; the key itself when the common part has no such text.
QString common_text(std::string_view key);

/// The same lookup for QML.
class CommonTexts : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_SINGLETON
  /// Key → text of the common part's texts, read again whenever the language changes.
  Q_PROPERTY(QVariantMap texts READ texts NOTIFY textsChanged)

 public:
  explicit CommonTexts(QObject* parent = nullptr);

  Q_INVOKABLE QString get(const QString& key) const { return common_text(key.toStdString()); }
  QVariantMap texts() const;

 Q_SIGNALS:
  void textsChanged();
};

}  // namespace app::core::dialogs
