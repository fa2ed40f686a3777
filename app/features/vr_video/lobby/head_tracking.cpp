#include "app/features/vr_video/lobby/head_tracking.h"

#include <algorithm>
#include <cmath>

namespace app::features::vr_video::lobby {

double wrap_degrees(double degrees) {
  double turned = std::fmod(degrees + 180.0, 360.0);
  if (turned < 0) turned += 360.0;
  return turned - 180.0;
}

ImuOrientation LobbyHeadTracking::onGlassesPose(double yaw, double pitch, double roll,
                                                bool* changed) {
  double y = swapAxes ? pitch : yaw;
  double p = swapAxes ? yaw : pitch;
  if (invertPitch) p = -p;
  // The delivered yaw turns the other way round; the setting keeps it as delivered.
  if (!invertYaw) y = -y;
  glassesYaw_ = y;
  glassesPitch_ = p;
  glassesRoll_ = roll;
  const bool first = !tracking_;
  tracking_ = true;
  if (changed != nullptr) *changed = first;
  return ImuOrientation::fromEuler(p - pitchOffset_, wrap_degrees(roll - rollOffset_),
                                   y - yawOffset_);
}

void LobbyHeadTracking::drag(double dx, double dy) {
  dragYaw_ += dx * 0.22;
  dragPitch_ = std::clamp(dragPitch_ - dy * 0.16, -85.0, 85.0);
}

std::optional<ImuOrientation> LobbyHeadTracking::recenter() {
  dragYaw_ = dragPitch_ = 0;
  yawOffset_ = glassesYaw_;
  pitchOffset_ = glassesPitch_;
  rollOffset_ = glassesRoll_;
  if (!tracking_) return std::nullopt;
  return ImuOrientation::fromEuler(0, 0, 0);
}

VrLobbyHeadPose LobbyHeadTracking::headPose() const {
  return {dragYaw_ + (glassesYaw_ - yawOffset_),
          std::clamp(dragPitch_ + (glassesPitch_ - pitchOffset_), -85.0, 85.0),
          wrap_degrees(glassesRoll_ - rollOffset_)};
}

void LobbyHeadTracking::onCalibrated(bool calibrated) {
  calibrated_ = calibrated;
  if (calibrated) calibrating_ = false;
}

void LobbyHeadTracking::onConnectionChanged(bool connected) {
  connected_ = connected;
  if (!connected && driverStarted_) {
    driverStarted_ = false;
    tracking_ = false;
  }
}

GlassesStatus LobbyHeadTracking::status() const {
  if (tracking_) return {QStringLiteral("Glasses Tracking"), GlassesStatus::Dot::green};
  if (connected_) return {QStringLiteral("Glasses Connected"), GlassesStatus::Dot::amber};
  return {QStringLiteral("Mouse / Keyboard"), GlassesStatus::Dot::grey};
}

}  // namespace app::features::vr_video::lobby
