#pragma once
// The AR screen's Disconnect button: it disconnects its glasses, and does so by itself as soon as
// the selected device is not (or no longer) its glasses, which takes the user home.

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QQmlParserStatus>
#include <QVariant>

namespace app::features::ar_space {

class DisconnectButtonController : public QObject, public QQmlParserStatus {
  Q_OBJECT
  Q_INTERFACES(QQmlParserStatus)
  QML_ELEMENT
  Q_PROPERTY(QVariant device READ device WRITE setDevice NOTIFY deviceChanged)

 public:
  explicit DisconnectButtonController(QObject* parent = nullptr);

  QVariant device() const { return device_; }
  void setDevice(const QVariant& device);

  /// Disconnects the glasses: home, then the device and its display are cleared.
  Q_INVOKABLE void disconnectDevice();

  void classBegin() override {}
  void componentComplete() override;

 Q_SIGNALS:
  void deviceChanged();

 private:
  void checkSelectedDevice();

  QVariant device_;
  bool watching_ = false;
  bool left_ = false;
};

}  // namespace app::features::ar_space
