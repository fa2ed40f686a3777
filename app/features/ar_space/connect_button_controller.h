#pragma once
// The advanced setup's launch button: Launch (after the once-per-glasses calibration hint),
// a spinner while the renderer starts, Disconnect while it runs; a tap during a start cancels
// it. One second after it is made it shows its one-time onboarding tooltip.

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QString>

#include "app/core/dialogs/custom_tooltip_controller.h"

namespace app::features::ar_space {

class ConnectButtonController : public QObject {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(bool connecting READ connecting NOTIFY changed)
  Q_PROPERTY(bool connected READ connected NOTIFY changed)
  Q_PROPERTY(app::core::dialogs::CustomTooltipController* tooltip READ tooltip CONSTANT)

 public:
  explicit ConnectButtonController(QObject* parent = nullptr);

  bool connecting() const;
  bool connected() const;
  core::dialogs::CustomTooltipController* tooltip() { return tooltip_; }

  /// "calibrate_" + the selected glasses' vendor id, or "calibrate_null".
  static QString calibrationDialogKey();

  Q_INVOKABLE void onConnectTap();

 Q_SIGNALS:
  void changed();
  /// The host's launch action runs now.
  void launchRequested();
  /// The onboarding tooltip is finished or was not needed.
  void tooltipDone();

 private:
  core::dialogs::CustomTooltipController* tooltip_;
};

}  // namespace app::features::ar_space
