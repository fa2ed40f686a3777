#pragma once
// The fusion state of one opened pair of glasses: IMU samples through the chosen filter, device
// orientations as they come, then the pitch adjustment, the recenter offset and smoothing, sent
// as `UpdateImu`; and the calibration run that measures the biases into the calibration file.
// Used by the bridge thread only.

#include <array>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

#include "glasses/ar_bridge/calibration.h"
#include "glasses/ar_bridge/orientation_filter.h"
#include "glasses/ar_bridge/orientation_math.h"
#include "glasses/glasses_drivers/glasses_event.h"
#include "shared/ar_driver_utils/events.h"
#include "shared/ar_driver_utils/imu_filter_type.h"
#include "shared/common_kox/channel.h"

namespace ar_bridge {

/// Milliseconds on a monotonic clock; tests give a virtual one.
using MonotonicClock = std::function<std::uint64_t()>;
MonotonicClock steady_clock_ms();

/// A window of the latest readings, oldest first.
template <class T>
class SampleWindow {
 public:
  static constexpr std::size_t kCapacity = 100;
  void push(const T& value) {
    if (items_.size() == kCapacity) items_.pop_front();
    items_.push_back(value);
  }
  void clear() { items_.clear(); }
  std::size_t size() const { return items_.size(); }
  const std::deque<T>& items() const { return items_; }

 private:
  std::deque<T> items_;
};

class FusionData {
 public:
  static constexpr std::uint64_t kCalibrationMs = 5000;
  /// A window with fewer readings than this leaves its bias as it was.
  static constexpr std::size_t kMinimumSamples = 50;
  /// With `quiet_repeats`, an orientation that repeats the last one sent goes out again only
  /// after this long: a source whose readings are exact (the virtual glasses) does not wake the
  /// engine at every sample while it stands still, and a consumer that joins late still learns
  /// the pose.
  static constexpr std::uint64_t kRepeatMs = 1000;

  /// Opens the device's calibration (migration included) and builds the filter.
  FusionData(std::string device_key, std::optional<std::string> legacy_key,
             std::optional<float> pitch_adjustment_deg,
             common_kox::Sender<ar_driver_utils::FusionEvent> events,
             const std::filesystem::path& storage_folder,
             const ar_driver_utils::ImuFilterType& filter,
             MonotonicClock clock = steady_clock_ms());

  /// Feeds one device event; only `AccGyro`, `Quat` and `YawPitchRoll` do anything.
  void handle_imu_event(const glasses_drivers::GlassesEvent& event);
  /// Repeated orientations go out at most every kRepeatMs (off: every one goes out).
  void set_quiet_repeats(bool quiet) { quiet_repeats_ = quiet; }
  /// Makes the current head orientation straight ahead.
  void recenter();
  /// A new filter of that kind, from its starting state.
  void set_filter(const ar_driver_utils::ImuFilterType& filter);

  void start_calibration();
  void stop_calibration();
  void reset_calibration();
  /// Ends a running calibration without result, telling the engine (the device went away).
  void abandon_calibration();

  bool is_calibrated() const { return calibration_.is_calibrated(); }
  bool calibrating() const { return calibrating_; }
  const Calibration& calibration() const { return calibration_; }
  const std::optional<glm::quat>& pitch_adjustment() const { return pitch_adjustment_; }

 private:
  void handle_acc_gyro(const glasses_drivers::glasses_event::AccGyro& sample);
  void publish_orientation(glm::quat q, const std::optional<std::array<float, 3>>& position);
  void update_calibration_progress();
  void complete_calibration(std::uint64_t elapsed);
  void end_run();
  void send_pose(const ar_driver_utils::fusion_event::UpdateImu& pose, bool even_unchanged);
  void send_event(ar_driver_utils::FusionEvent event);
  void send_quietly(ar_driver_utils::FusionEvent event);

  std::string device_key_;
  common_kox::Sender<ar_driver_utils::FusionEvent> events_;
  MonotonicClock clock_;
  Calibration calibration_;
  std::optional<glm::quat> pitch_adjustment_;
  std::unique_ptr<OrientationFilter> filter_;

  std::optional<glm::quat> smoothed_orientation_;
  glm::quat raw_orientation_{1.0f, 0.0f, 0.0f, 0.0f};
  // The last published orientation after the pitch adjustment and before the recenter offset:
  // what a recenter must cancel, whatever kind of event produced it.
  glm::quat adjusted_orientation_{1.0f, 0.0f, 0.0f, 0.0f};
  std::optional<std::uint64_t> last_timestamp_us_;
  std::optional<std::array<float, 3>> last_position_;
  std::optional<YawPitchRoll> recenter_offset_;
  std::optional<ar_driver_utils::fusion_event::UpdateImu> last_pose_sent_;
  std::uint64_t last_pose_sent_ms_ = 0;
  bool quiet_repeats_ = false;

  bool calibrating_ = false;
  std::optional<std::uint64_t> calibration_started_ms_;
  SampleWindow<glm::vec3> gyro_samples_;
  SampleWindow<glm::vec3> accel_samples_;
  SampleWindow<glm::vec3> mag_samples_;
  SampleWindow<glm::quat> quat_samples_;
};

}  // namespace ar_bridge
