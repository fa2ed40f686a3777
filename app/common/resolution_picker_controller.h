#pragma once
// The virtual-display size drop-down: it starts on the last chosen size (else 1920 x 1080),
// reports that once after its first frame, and stores and reports every later choice.

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QQmlParserStatus>
#include <QString>
#include <QStringList>

namespace app::common {

class ResolutionPickerController : public QObject, public QQmlParserStatus {
  Q_OBJECT
  Q_INTERFACES(QQmlParserStatus)
  QML_ELEMENT
  Q_PROPERTY(QString title READ title WRITE setTitle NOTIFY changed)
  Q_PROPERTY(QStringList entries READ entries NOTIFY changed)
  Q_PROPERTY(int selectedIndex READ selectedIndex NOTIFY changed)

 public:
  explicit ResolutionPickerController(QObject* parent = nullptr);

  QString title() const { return title_; }
  void setTitle(const QString& title);
  QStringList entries() const;
  int selectedIndex() const { return selected_; }

  /// The restored choice: the stored one when it is still offered, else 1920 x 1080.
  static int restoredIndex();

  Q_INVOKABLE void choose(int index);

  void classBegin() override {}
  void componentComplete() override;

 Q_SIGNALS:
  void changed();
  /// An index into the offered sizes.
  void chosen(int index);

 private:
  QString title_;
  int selected_;
};

}  // namespace app::common
