#pragma once
// The player view's pointer rules: a one-pointer drag turns the view, a pinch changes the field
// of view and the mouse wheel zooms, all on the controller.

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QPointer>

#include "app/features/vr_video/player_controller.h"

namespace app::features::vr_video {

class Vr360PlayerInput : public QObject {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(app::features::vr_video::Vr360PlayerController* controller MEMBER controller_)

 public:
  /// Degrees per logical pixel of drag.
  static constexpr double kDragDegrees = 0.25;
  /// Degrees of field of view per pixel of scroll.
  static constexpr double kWheelDegrees = 0.05;

  using QObject::QObject;

  Q_INVOKABLE void scaleStarted();
  /// `scale` of the gesture so far; `dx`, `dy` the focal point's movement since the last update.
  Q_INVOKABLE void scaleUpdated(double scale, int pointers, double dx, double dy);
  /// Qt's wheel angle (120 a notch, positive away from the user); one notch scrolls 100 pixels,
  /// and scrolling down widens the view.
  Q_INVOKABLE void wheel(double angleDeltaY);

 private:
  QPointer<Vr360PlayerController> controller_;
  double startFov_ = 90.0;
};

}  // namespace app::features::vr_video
