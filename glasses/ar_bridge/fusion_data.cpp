#include "glasses/ar_bridge/fusion_data.h"
#include "shared/common_kox/console.h"

#include <chrono>
#include <cmath>
#include <cstdio>

#include <fmt/format.h>

#include "glasses/ar_bridge/log.h"
#include "shared/common_kox/json/debug_text.h"
#include "shared/common_kox/logging/logging.h"

namespace ar_bridge {

namespace ev = ar_driver_utils::fusion_event;
namespace ge = glasses_drivers::glasses_event;
using ar_driver_utils::FusionEvent;

namespace {

constexpr float kSmoothing = 0.18f;
constexpr float kSlerpLinearAbove = 0.99999988f;  // 1 − 2⁻²³

bool finite(const glm::vec3& v) {
  return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}
bool finite(const glm::quat& q) {
  return std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z) && std::isfinite(q.w);
}
glm::vec3 vec(const glasses_drivers::Vec3& v) { return {v[0], v[1], v[2]}; }

// "[[x, y, z]]", the way the calibration lines show a vector.
std::string vector_text(const glm::vec3& v) {
  std::string out = "[[";
  common_kox::json::append_debug(out, v.x);
  out += ", ";
  common_kox::json::append_debug(out, v.y);
  out += ", ";
  common_kox::json::append_debug(out, v.z);
  out += "]]";
  return out;
}

template <class T>
std::optional<T> mean(const SampleWindow<T>& window) {
  if (window.size() < FusionData::kMinimumSamples) return std::nullopt;
  T sum{};
  if constexpr (std::is_same_v<T, glm::quat>) sum = glm::quat(0.0f, 0.0f, 0.0f, 0.0f);
  for (const auto& item : window.items()) sum = sum + item;
  const T m = sum * (1.0f / static_cast<float>(window.size()));
  // A mean that is not finite would poison every later sample: never taken.
  if (!finite(m)) return std::nullopt;
  return m;
}

}  // namespace

MonotonicClock steady_clock_ms() {
  return [] {
    return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                          std::chrono::steady_clock::now().time_since_epoch())
                                          .count());
  };
}

FusionData::FusionData(std::string device_key, std::optional<std::string> legacy_key,
                       std::optional<float> pitch_adjustment_deg,
                       common_kox::Sender<FusionEvent> events,
                       const std::filesystem::path& storage_folder,
                       const ar_driver_utils::ImuFilterType& filter, MonotonicClock clock)
    : device_key_(std::move(device_key)), events_(std::move(events)), clock_(std::move(clock)) {
  std::optional<std::string_view> legacy;
  if (legacy_key) legacy = *legacy_key;
  calibration_ = open_device_calibration(device_key_, legacy, storage_folder);
  if (pitch_adjustment_deg) {
    const float h = *pitch_adjustment_deg * 0.017453292f * 0.5f;
    pitch_adjustment_ = glm::quat(std::cos(h), std::sin(h), 0.0f, 0.0f);
    fusion_data_log()->info("Pitch adjustment for {}: {}", device_key_, *pitch_adjustment_deg);
  }
  filter_ = make_orientation_filter(filter);
}

void FusionData::set_filter(const ar_driver_utils::ImuFilterType& filter) {
  filter_ = make_orientation_filter(filter);
}

void FusionData::handle_imu_event(const glasses_drivers::GlassesEvent& event) {
  if (const auto* sample = std::get_if<ge::AccGyro>(&event)) {
    handle_acc_gyro(*sample);
  } else if (const auto* q = std::get_if<ge::Quat>(&event)) {
    const glm::quat orientation(q->w, q->x, q->y, q->z);
    if (!finite(orientation)) return;
    raw_orientation_ = orientation;
    last_position_ = q->position;
    publish_orientation(orientation, q->position);
    if (calibrating_) {
      quat_samples_.push(orientation);
      update_calibration_progress();
    }
  } else if (const auto* angles = std::get_if<ge::YawPitchRoll>(&event)) {
    const glm::quat orientation = from_euler_yxz(angles->yaw, angles->pitch, angles->roll);
    if (!finite(orientation)) return;
    publish_orientation(orientation, std::nullopt);
  }
}

void FusionData::handle_acc_gyro(const ge::AccGyro& sample) {
  const glm::vec3 gyro = vec(sample.gyroscope);
  const glm::vec3 accel = vec(sample.accelerometer);
  std::optional<glm::vec3> mag;
  if (sample.magnetometer) mag = vec(*sample.magnetometer);
  // A reading that is not a number would stay in the filter's state for ever.
  const bool usable = finite(gyro) && finite(accel) && (!mag || finite(*mag));
  std::optional<float> dt;
  if (last_timestamp_us_) {
    if (sample.timestamp > *last_timestamp_us_) {
      dt = static_cast<float>(static_cast<double>(sample.timestamp - *last_timestamp_us_) / 1e6);
    } else {
      dt = 0.01f;
    }
  }
  if (usable && dt && *dt > 0.0f && *dt < 0.1f) {
    const glm::vec3 g = calibration_.loaded() ? gyro - calibration_.get().gyro_bias : gyro;
    if (auto r = filter_->update(g, accel, mag, *dt)) {
      raw_orientation_ = *r;
      last_position_ = sample.position;
      publish_orientation(*r, sample.position);
    }
  }
  last_timestamp_us_ = sample.timestamp;
  if (calibrating_ && usable) {
    gyro_samples_.push(gyro);
    accel_samples_.push(accel);
    if (mag) mag_samples_.push(*mag);
    update_calibration_progress();
  }
}

void FusionData::publish_orientation(glm::quat q,
                                     const std::optional<std::array<float, 3>>& position) {
  if (pitch_adjustment_) q = q * *pitch_adjustment_;
  adjusted_orientation_ = q;
  if (recenter_offset_) {
    const YawPitchRoll a = euler_yxz(q);
    q = from_euler_yxz(a.yaw - recenter_offset_->yaw, a.pitch - recenter_offset_->pitch,
                       a.roll - recenter_offset_->roll);
  }
  if (smoothed_orientation_) {
    const glm::quat s = *smoothed_orientation_;
    float d = glm::dot(s, q);
    if (d < 0.0f) {
      q = -q;
      d = -d;
    }
    if (d > kSlerpLinearAbove) {
      q = glm::normalize(s * (1.0f - kSmoothing) + q * kSmoothing);
    } else {
      const float theta = std::acos(d);
      q = (s * std::sin((1.0f - kSmoothing) * theta) + q * std::sin(kSmoothing * theta)) *
          (1.0f / std::sin(theta));
    }
  }
  smoothed_orientation_ = q;
  send_pose(ev::UpdateImu{to_xyzw(q), position}, false);
}

void FusionData::send_pose(const ev::UpdateImu& pose, bool even_unchanged) {
  // Rounding in the smoothing makes a still orientation wobble in its last bits.
  constexpr float kSame = 1e-6f;
  const std::uint64_t now = clock_();
  if (quiet_repeats_ && !even_unchanged && last_pose_sent_ &&
      last_pose_sent_->position == pose.position && now - last_pose_sent_ms_ < kRepeatMs) {
    bool same = true;
    for (std::size_t i = 0; i < pose.orientation.size(); ++i) {
      same = same && std::fabs(pose.orientation[i] - last_pose_sent_->orientation[i]) <= kSame;
    }
    if (same) return;
  }
  last_pose_sent_ = pose;
  last_pose_sent_ms_ = now;
  send_quietly(pose);
}

void FusionData::recenter() {
  recenter_offset_ = euler_yxz(adjusted_orientation_);
  send_pose(ev::UpdateImu{{0.0f, 0.0f, 0.0f, 1.0f}, last_position_}, true);
}

void FusionData::start_calibration() {
  send_event(ev::CalibrationStarted{true});
  calibrating_ = true;
  calibration_started_ms_ = clock_();
  gyro_samples_.clear();
  accel_samples_.clear();
  mag_samples_.clear();
}

void FusionData::stop_calibration() {
  calibrating_ = false;
  calibration_started_ms_.reset();
  send_event(ev::CalibrationStarted{false});
}

void FusionData::reset_calibration() {
  if (calibration_.loaded()) {
    auto written = calibration_.update([](CalibrationData& data) { data = CalibrationData{}; });
    if (!written) {
      fusion_data_log()->error("Error resetting calibration data: {}",
                               store_error_debug(written.error()));
    }
  }
  const bool was_running = calibrating_;
  end_run();
  quat_samples_.clear();
  // The engine shows a progress while a run is active; a reset ends that run.
  if (was_running) send_event(ev::CalibrationStarted{false});
  send_event(ev::Calibrated{false});
}

void FusionData::abandon_calibration() {
  if (!calibrating_) return;
  end_run();
  send_event(ev::CalibrationStarted{false});
}

void FusionData::end_run() {
  gyro_samples_.clear();
  accel_samples_.clear();
  mag_samples_.clear();
  calibrating_ = false;
  calibration_started_ms_.reset();
}

void FusionData::update_calibration_progress() {
  std::uint64_t elapsed = 0;
  float progress = 0.0f;
  if (calibration_started_ms_) {
    const std::uint64_t now = clock_();
    elapsed = now > *calibration_started_ms_ ? now - *calibration_started_ms_ : 0;
    progress = std::min(static_cast<float>(elapsed) / static_cast<float>(kCalibrationMs), 1.0f);
  }
  send_quietly(ev::CalibrationProgress{progress});
  if (calibration_started_ms_ && elapsed >= kCalibrationMs && calibrating_) {
    complete_calibration(elapsed);
  }
}

void FusionData::complete_calibration(std::uint64_t elapsed) {
  common_kox::print_line(fmt::format("Calibration auto-completing after {}ms", elapsed));
  if (calibration_.loaded()) {
    CalibrationData data = calibration_.get();
    if (auto m = mean(gyro_samples_)) data.gyro_bias = *m;
    if (auto m = mean(accel_samples_)) data.accel_bias = *m;
    if (auto m = mean(mag_samples_)) data.mag_bias = *m;
    if (auto m = mean(quat_samples_)) data.quat_bias = *m;
    fusion_data_log()->info("Calibration complete");
    fusion_data_log()->info("Gyro bias: {}", vector_text(data.gyro_bias));
    fusion_data_log()->info("Accel bias: {}", vector_text(data.accel_bias));
    fusion_data_log()->info("Mag bias: {}", vector_text(data.mag_bias));
    fusion_data_log()->info("Quat bias: {}", common_kox::json::debug_text(data.quat_bias));
    auto written = calibration_.update([&](CalibrationData& held) { held = data; });
    if (!written) {
      fusion_data_log()->error("Error updating calibration data: {}",
                               store_error_debug(written.error()));
    }
  }
  filter_->reset();
  end_run();
  send_event(ev::CalibrationStarted{false});
  // True only when a calibration is in force: measured now, or loaded and kept.
  send_event(ev::Calibrated{calibration_.is_calibrated()});
}

void FusionData::send_event(FusionEvent event) {
  if (!events_.send(std::move(event)))
    fusion_data_log()->error("Error sending event: SendError(..)");
}

void FusionData::send_quietly(FusionEvent event) { (void)events_.send(std::move(event)); }

}  // namespace ar_bridge
