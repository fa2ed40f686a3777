#include "glasses/ar_bridge/fusion_ahrs.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace ar_bridge {

namespace {

constexpr float kInitialGain = 10.0f;
constexpr float kInitialisationPeriod = 3.0f;  // seconds
constexpr float kDegToRad = 0.0174532925f;

bool is_zero(const glm::vec3& v) { return v.x == 0.0f && v.y == 0.0f && v.z == 0.0f; }

glm::vec3 normalise(const glm::vec3& v) {
  const float n = glm::length(v);
  return n > 0.0f ? v / n : v;
}

float magnitude_squared(const glm::vec3& v) { return glm::dot(v, v); }

// The correction that turns `sensor` towards `reference`; at more than 90° apart it is limited
// to unit length so that the direction of travel is kept.
glm::vec3 feedback(const glm::vec3& sensor, const glm::vec3& reference) {
  if (glm::dot(sensor, reference) < 0.0f) return normalise(glm::cross(sensor, reference));
  return glm::cross(sensor, reference);
}

float rejection_threshold(float degrees) {
  if (degrees == 0.0f) return FLT_MAX;
  const float half_sin = 0.5f * std::sin(degrees * kDegToRad);
  return half_sin * half_sin;
}

}  // namespace

FusionAhrs::FusionAhrs(const FusionAhrsSettings& settings) {
  apply_settings(settings);
  reset();
}

void FusionAhrs::apply_settings(const FusionAhrsSettings& s) {
  convention_ = s.convention;
  gain_ = s.gain;
  gyroscope_range_ = s.gyroscope_range == 0.0f ? FLT_MAX : 0.98f * s.gyroscope_range;
  acceleration_rejection_ = rejection_threshold(s.acceleration_rejection);
  magnetic_rejection_ = rejection_threshold(s.magnetic_rejection);
  recovery_trigger_period_ =
      static_cast<int>(std::min<std::uint32_t>(s.recovery_trigger_period, 1u << 30));
  if (gain_ == 0.0f || recovery_trigger_period_ == 0) {
    acceleration_rejection_ = FLT_MAX;
    magnetic_rejection_ = FLT_MAX;
  }
}

void FusionAhrs::reset() {
  quaternion_ = glm::quat(1.0f, 0.0f, 0.0f, 0.0f);
  initialising_ = true;
  ramped_gain_ = kInitialGain;
  angular_rate_recovery_ = false;
  half_accelerometer_feedback_ = glm::vec3(0.0f);
  half_magnetometer_feedback_ = glm::vec3(0.0f);
  accelerometer_ignored_ = false;
  acceleration_recovery_trigger_ = 0;
  acceleration_recovery_timeout_ = recovery_trigger_period_;
  magnetometer_ignored_ = false;
  magnetic_recovery_trigger_ = 0;
  magnetic_recovery_timeout_ = recovery_trigger_period_;
}

glm::vec3 FusionAhrs::half_gravity() const {
  const glm::quat& q = quaternion_;
  switch (convention_) {
    case EarthConvention::Nwu:
    case EarthConvention::Enu:
      return {q.x * q.z - q.w * q.y, q.y * q.z + q.w * q.x, q.w * q.w - 0.5f + q.z * q.z};
    case EarthConvention::Ned:
      return {q.w * q.y - q.x * q.z, -(q.y * q.z + q.w * q.x), 0.5f - q.w * q.w - q.z * q.z};
  }
  return {};
}

glm::vec3 FusionAhrs::half_magnetic() const {
  const glm::quat& q = quaternion_;
  switch (convention_) {
    case EarthConvention::Nwu:
      return {q.x * q.y + q.w * q.z, q.w * q.w - 0.5f + q.y * q.y, q.y * q.z - q.w * q.x};
    case EarthConvention::Enu:
      return {0.5f - q.w * q.w - q.x * q.x, q.w * q.z - q.x * q.y, -(q.x * q.z + q.w * q.y)};
    case EarthConvention::Ned:
      return {-(q.x * q.y + q.w * q.z), 0.5f - q.w * q.w - q.y * q.y, q.w * q.x - q.y * q.z};
  }
  return {};
}

void FusionAhrs::update(const glm::vec3& gyroscope, const glm::vec3& accelerometer,
                        const glm::vec3& magnetometer, float dt) {
  // A rate beyond the gyroscope's range means its readings are clipped: start over, keeping
  // the orientation.
  if (std::fabs(gyroscope.x) > gyroscope_range_ || std::fabs(gyroscope.y) > gyroscope_range_ ||
      std::fabs(gyroscope.z) > gyroscope_range_) {
    const glm::quat kept = quaternion_;
    reset();
    quaternion_ = kept;
    angular_rate_recovery_ = true;
  }

  if (initialising_) {
    ramped_gain_ -= (kInitialGain - gain_) * dt / kInitialisationPeriod;
    if (ramped_gain_ < gain_ || gain_ == 0.0f) {
      ramped_gain_ = gain_;
      initialising_ = false;
      angular_rate_recovery_ = false;
    }
  }

  const glm::vec3 half_g = half_gravity();

  glm::vec3 half_accelerometer_feedback(0.0f);
  accelerometer_ignored_ = true;
  if (!is_zero(accelerometer)) {
    half_accelerometer_feedback_ = feedback(normalise(accelerometer), half_g);
    if (initialising_ ||
        magnitude_squared(half_accelerometer_feedback_) <= acceleration_rejection_) {
      accelerometer_ignored_ = false;
      acceleration_recovery_trigger_ -= 9;
    } else {
      acceleration_recovery_trigger_ += 1;
    }
    if (acceleration_recovery_trigger_ > acceleration_recovery_timeout_) {
      acceleration_recovery_timeout_ = 0;
      accelerometer_ignored_ = false;
    } else {
      acceleration_recovery_timeout_ = recovery_trigger_period_;
    }
    acceleration_recovery_trigger_ =
        std::clamp(acceleration_recovery_trigger_, 0, recovery_trigger_period_);
    if (!accelerometer_ignored_) half_accelerometer_feedback = half_accelerometer_feedback_;
  }

  glm::vec3 half_magnetometer_feedback(0.0f);
  magnetometer_ignored_ = true;
  if (!is_zero(magnetometer)) {
    half_magnetometer_feedback_ =
        feedback(normalise(glm::cross(half_g, magnetometer)), half_magnetic());
    if (initialising_ || magnitude_squared(half_magnetometer_feedback_) <= magnetic_rejection_) {
      magnetometer_ignored_ = false;
      magnetic_recovery_trigger_ -= 9;
    } else {
      magnetic_recovery_trigger_ += 1;
    }
    if (magnetic_recovery_trigger_ > magnetic_recovery_timeout_) {
      magnetic_recovery_timeout_ = 0;
      magnetometer_ignored_ = false;
    } else {
      magnetic_recovery_timeout_ = recovery_trigger_period_;
    }
    magnetic_recovery_trigger_ =
        std::clamp(magnetic_recovery_trigger_, 0, recovery_trigger_period_);
    if (!magnetometer_ignored_) half_magnetometer_feedback = half_magnetometer_feedback_;
  }

  // Half the rate in rad/s, corrected by the feedback, integrated over dt.
  const glm::vec3 half_gyroscope = gyroscope * (0.5f * kDegToRad);
  const glm::vec3 adjusted =
      half_gyroscope + (half_accelerometer_feedback + half_magnetometer_feedback) * ramped_gain_;
  const glm::vec3 v = adjusted * dt;
  const glm::quat& q = quaternion_;
  const glm::quat delta(-q.x * v.x - q.y * v.y - q.z * v.z, q.w * v.x + q.y * v.z - q.z * v.y,
                        q.w * v.y - q.x * v.z + q.z * v.x, q.w * v.z + q.x * v.y - q.y * v.x);
  quaternion_ = glm::normalize(q + delta);
}

void FusionAhrs::update_no_magnetometer(const glm::vec3& gyroscope, const glm::vec3& accelerometer,
                                        float dt) {
  update(gyroscope, accelerometer, glm::vec3(0.0f), dt);
  if (initialising_) set_heading(0.0f);
}

void FusionAhrs::set_heading(float heading_deg) {
  const glm::quat& q = quaternion_;
  const float yaw = std::atan2(q.w * q.z + q.x * q.y, 0.5f - q.y * q.y - q.z * q.z);
  const float half = 0.5f * (yaw - heading_deg * kDegToRad);
  const glm::quat rotation(std::cos(half), 0.0f, 0.0f, -std::sin(half));
  quaternion_ = rotation * quaternion_;
}

}  // namespace ar_bridge
