#pragma once
// The one interface through which the glasses bridge drives whatever glasses are open.
//
// Calling order of the bridge: `model_name`; `serial_number` (an error gives an empty
// identifier); `pitch_adjustment`; `model_name` again; `supported_settings`, then for each kind
// `setting_max_value` and `read_setting`. Then in a loop: pending commands, `read_event`, and
// `poll_camera_frame` when it forwards camera frames. `PacketTimeout` from `read_event` is the
// absence of an event for that pass. A device is used by one thread at a time.

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "glasses/glasses_drivers/driver_error.h"
#include "glasses/glasses_drivers/glasses_event.h"
#include "glasses/glasses_drivers/hid_future.h"
#include "shared/ar_driver_utils/glass_settings.h"

namespace glasses_drivers {

/// The origin pose that `ResetPose` may carry: position x, y, z then rotation x, y, z, w.
using ResetPoseValue = std::optional<std::array<float, 7>>;

/// One stereo frame of the glasses' cameras: RGB bytes, 3 a pixel, both images of equal length.
struct CameraFrame {
  std::vector<std::uint8_t> left;
  std::vector<std::uint8_t> right;
  double capture_time = 0.0;  // as the glasses' SDK gives it
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};

/// The 6DoF tracking kit's details that VITURE glasses of the Carina generation report.
struct CarinaInfo {
  std::string first;
  std::string second;
};

/// What `poll_camera_frame` found: nothing pending, a frame, or an error.
using CameraPoll = std::optional<DriverResult<CameraFrame>>;

/// An opened pair of glasses; owned by its caller, released by destroying it.
class GlassesDevice {
 public:
  virtual ~GlassesDevice() = default;

  virtual HidFuture<DriverResult<GlassesEvent>> read_event() = 0;
  virtual HidFuture<DriverResult<std::string>> serial_number() = 0;
  /// The model's display name.
  virtual std::string_view model_name() const = 0;
  /// The kinds the device can read and apply.
  virtual std::vector<ar_driver_utils::GlassSettingKind> supported_settings() const { return {}; }
  /// The largest value of a numeric setting.
  virtual std::optional<std::int32_t> setting_max_value(ar_driver_utils::GlassSettingKind) const {
    return std::nullopt;
  }
  virtual HidFuture<DriverResult<void>> apply_setting(const ar_driver_utils::GlassSetting&) = 0;
  virtual HidFuture<DriverResult<ar_driver_utils::GlassSetting>> read_setting(
      ar_driver_utils::GlassSettingKind) = 0;
  virtual void reset_pose(const ResetPoseValue&) {}
  /// A fixed pitch offset of the model, in degrees.
  virtual std::optional<float> pitch_adjustment() const { return std::nullopt; }
  virtual std::optional<CarinaInfo> carina_info() const { return std::nullopt; }
  /// Never waits.
  virtual CameraPoll poll_camera_frame() { return std::nullopt; }
};

using GlassesDevicePtr = std::unique_ptr<GlassesDevice>;

/// The already-complete result futures drivers hand out for fixed answers.
template <class T>
HidFuture<DriverResult<T>> ready_error(DriverError error) {
  return HidFuture<DriverResult<T>>::ready(tl::unexpected(std::move(error)));
}

}  // namespace glasses_drivers
