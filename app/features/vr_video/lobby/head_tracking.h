#pragma once
// How the lobby turns glasses poses and mouse drags into the spatial lobby's head pose and the
// player's orientation: the axis settings, recentring, calibration state and the status chip.

#include <QString>

#include <optional>

#include "app/features/vr_video/vr_types.h"

namespace app::features::vr_video::lobby {

/// The viewer's head in the spatial lobby, in degrees.
struct VrLobbyHeadPose {
  double yaw = 0;
  double pitch = 0;
  double roll = 0;

  /// Plain comparison of the three angles: a NaN makes a pose unequal to every pose.
  friend bool operator==(const VrLobbyHeadPose&, const VrLobbyHeadPose&) = default;
};

/// `degrees` in [-180, 180).
double wrap_degrees(double degrees);

struct GlassesStatus {
  QString text;
  enum class Dot { green, amber, grey } dot = Dot::grey;
};

class LobbyHeadTracking {
 public:
  bool swapAxes = false;
  bool invertPitch = false;
  bool invertYaw = false;

  /// A pose as the listener delivers it; gives the player's orientation. `changed` tells whether
  /// the tracking status changed with it (the first pose).
  ImuOrientation onGlassesPose(double yaw, double pitch, double roll, bool* changed = nullptr);
  /// A mouse drag on the background, in logical pixels.
  void drag(double dx, double dy);
  /// The current pose becomes straight ahead; the identity for the player while tracking.
  std::optional<ImuOrientation> recenter();
  VrLobbyHeadPose headPose() const;

  void onCalibrationProgress(double value) { calibrationProgress_ = value; }
  void onCalibrationStarted(bool started) { calibrating_ = started; }
  void onCalibrated(bool calibrated);
  /// The renderer's link went up or down; down ends tracking while the driver was started.
  void onConnectionChanged(bool connected);
  void markDriverStarted() { driverStarted_ = true; }

  GlassesStatus status() const;
  bool tracking() const { return tracking_; }
  bool calibrating() const { return calibrating_; }
  bool calibrated() const { return calibrated_; }
  double calibrationProgress() const { return calibrationProgress_; }
  double glassesYaw() const { return glassesYaw_; }
  double glassesPitch() const { return glassesPitch_; }

 private:
  double glassesYaw_ = 0, glassesPitch_ = 0, glassesRoll_ = 0;
  double yawOffset_ = 0, pitchOffset_ = 0, rollOffset_ = 0;
  double dragYaw_ = 0, dragPitch_ = 0;
  bool tracking_ = false;
  bool driverStarted_ = false;
  bool connected_ = false;
  bool calibrating_ = false;
  bool calibrated_ = false;
  double calibrationProgress_ = 0;
};

}  // namespace app::features::vr_video::lobby
