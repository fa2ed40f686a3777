#include "app/features/vr_video/player_input.h"

#include <cmath>

namespace app::features::vr_video {

void Vr360PlayerInput::scaleStarted() {
  if (controller_) startFov_ = controller_->fov();
}

void Vr360PlayerInput::scaleUpdated(double scale, int pointers, double dx, double dy) {
  if (!controller_) return;
  if (std::isfinite(scale) && scale > 0.0 && scale != 1.0) controller_->setFov(startFov_ / scale);
  if (pointers == 1) controller_->addHeadingDelta(-kDragDegrees * dx, kDragDegrees * dy);
}

void Vr360PlayerInput::wheel(double angleDeltaY) {
  if (!controller_ || !std::isfinite(angleDeltaY)) return;
  const double scrolled = -angleDeltaY / 120.0 * 100.0;
  controller_->setFov(controller_->fov() + kWheelDegrees * scrolled);
}

}  // namespace app::features::vr_video
