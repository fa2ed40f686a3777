#pragma once
// The Remove All button: it shows how many virtual displays exist, read again on every change
// of the monitor list.

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QString>

namespace app::common {

class RemoveAllController : public QObject {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(int count READ count NOTIFY countChanged)
  Q_PROPERTY(QString label READ label NOTIFY countChanged)

 public:
  explicit RemoveAllController(QObject* parent = nullptr);

  int count() const { return count_; }
  /// "Remove All", or "Remove All (2)".
  QString label() const;

  /// Removes every virtual display.
  Q_INVOKABLE void removeAll();

 Q_SIGNALS:
  void countChanged();

 private:
  void updateVirtualDisplayCount();

  int count_ = 0;
};

}  // namespace app::common
