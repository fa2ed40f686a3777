#pragma once
// An estimator of the published Fusion AHRS algorithm (x-io Technologies): a complementary
// filter whose gain ramps down from 10 over the first 3 s, that ignores the accelerometer or
// the magnetometer while they disagree with the estimate beyond their rejection angles, and
// recovers when the disagreement lasts longer than the recovery trigger period. Gyroscope in
// degrees per second; accelerometer and magnetometer in any unit (only directions count).

#include <cstdint>

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

namespace ar_bridge {

/// Earth axes of the estimate: north-west-up, east-north-up, north-east-down.
enum class EarthConvention : std::uint8_t { Nwu = 0, Enu = 1, Ned = 2 };

struct FusionAhrsSettings {
  EarthConvention convention = EarthConvention::Nwu;
  float gain = 0.5f;
  float gyroscope_range = 0.0f;               // degrees per second; 0 = no limit
  float acceleration_rejection = 90.0f;       // degrees; 0 = never rejected
  float magnetic_rejection = 90.0f;           // degrees; 0 = never rejected
  std::uint32_t recovery_trigger_period = 0;  // samples
};

class FusionAhrs {
 public:
  explicit FusionAhrs(const FusionAhrsSettings& settings);

  /// Back to the start: identity, initialising with the ramped gain.
  void reset();
  /// One step of `dt` seconds; a zero magnetometer means none.
  void update(const glm::vec3& gyroscope_dps, const glm::vec3& accelerometer,
              const glm::vec3& magnetometer, float dt);
  /// One step without magnetometer; the heading is held at zero while initialising.
  void update_no_magnetometer(const glm::vec3& gyroscope_dps, const glm::vec3& accelerometer,
                              float dt);
  const glm::quat& quaternion() const { return quaternion_; }
  bool initialising() const { return initialising_; }
  bool accelerometer_ignored() const { return accelerometer_ignored_; }

 private:
  void apply_settings(const FusionAhrsSettings& settings);
  glm::vec3 half_gravity() const;
  glm::vec3 half_magnetic() const;
  void set_heading(float heading_deg);

  EarthConvention convention_;
  float gain_;
  float gyroscope_range_;
  float acceleration_rejection_;
  float magnetic_rejection_;
  int recovery_trigger_period_;

  glm::quat quaternion_{1.0f, 0.0f, 0.0f, 0.0f};
  bool initialising_ = true;
  float ramped_gain_ = 10.0f;
  bool angular_rate_recovery_ = false;
  glm::vec3 half_accelerometer_feedback_{0.0f};
  glm::vec3 half_magnetometer_feedback_{0.0f};
  bool accelerometer_ignored_ = false;
  int acceleration_recovery_trigger_ = 0;
  int acceleration_recovery_timeout_ = 0;
  bool magnetometer_ignored_ = false;
  int magnetic_recovery_trigger_ = 0;
  int magnetic_recovery_timeout_ = 0;
};

}  // namespace ar_bridge
