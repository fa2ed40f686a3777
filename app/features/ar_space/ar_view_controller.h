#pragma once
// The AR screen of one connected glasses device: which monitor the glasses show, whether the
// renderer runs and calibrates, and what the screen therefore offers. Leaving the screen stops a
// running renderer (its virtual displays stay).

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QQmlParserStatus>
#include <QString>
#include <QVariant>

#include <optional>

#include "app/services/native/native_core_api.h"

namespace app::features::ar_space {

class ArViewController : public QObject, public QQmlParserStatus {
  Q_OBJECT
  Q_INTERFACES(QQmlParserStatus)
  QML_ELEMENT
  Q_PROPERTY(QVariant device READ device WRITE setDevice NOTIFY changed)
  Q_PROPERTY(QString title READ title NOTIFY changed)
  Q_PROPERTY(bool isOpenXr READ isOpenXr NOTIFY changed)
  Q_PROPERTY(bool isCalibrating READ isCalibrating NOTIFY changed)
  Q_PROPERTY(bool isRirididConnected READ isRirididConnected NOTIFY changed)
  Q_PROPERTY(bool hasSelectedDisplay READ hasSelectedDisplay NOTIFY changed)
  Q_PROPERTY(QString launchTargetTitle READ launchTargetTitle NOTIFY changed)
  Q_PROPERTY(bool showLaunchTarget READ showLaunchTarget NOTIFY changed)
  Q_PROPERTY(bool showSetup READ showSetup NOTIFY changed)

 public:
  explicit ArViewController(QObject* parent = nullptr);
  ~ArViewController() override;

  QVariant device() const { return device_; }
  void setDevice(const QVariant& device);
  QString title() const;
  bool isOpenXr() const;
  bool isCalibrating() const;
  bool isRirididConnected() const;
  bool hasSelectedDisplay() const;
  /// "RiRidid Desktop: " and the selected display's friendly name.
  QString launchTargetTitle() const;
  /// The launch-target card: not connected, a display chosen, no OpenXR device.
  bool showLaunchTarget() const;
  /// The setup card instead of the display selection.
  bool showSetup() const;

  /// Chooses the monitor with `monitorId` of the known list as the glasses' display; a negative
  /// id (or one not in the list) clears the choice.
  Q_INVOKABLE void setSelectedDisplay(qint64 monitorId);
  /// Pushes a page of the module ("features/…/X.qml").
  Q_INVOKABLE void openPage(const QString& page);

  void classBegin() override {}
  void componentComplete() override;

 Q_SIGNALS:
  void changed();

 private:
  std::optional<services::native::ArDevice> device_value() const;

  QVariant device_;
  bool started_ = false;
};

}  // namespace app::features::ar_space
