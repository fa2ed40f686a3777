#pragma once
// The Madgwick and Mahony attitude estimators in 64-bit floats, as published: orientation from
// gyroscope (rad/s), accelerometer and optional magnetometer samples. No AHRS library is
// packaged for Debian, so these are ours.

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

namespace ar_bridge {

using dvec3 = glm::dvec3;
using dquat = glm::dquat;

/// Madgwick's gradient-descent filter with gain `beta`.
class MadgwickAhrs {
 public:
  MadgwickAhrs(double sample_period, double beta) : period_(sample_period), beta_(beta) {}
  /// False (and no change) when the accelerometer has zero length.
  bool update_imu(const dvec3& gyro, const dvec3& accel);
  /// False (and no change) when the accelerometer or the magnetometer has zero length.
  bool update(const dvec3& gyro, const dvec3& accel, const dvec3& mag);
  const dquat& orientation() const { return q_; }
  void set_sample_period(double period) { period_ = period; }

 private:
  void integrate(const dvec3& gyro, const glm::dvec4& step);
  double period_;
  double beta_;
  dquat q_{1.0, 0.0, 0.0, 0.0};
};

/// Mahony's complementary filter with proportional gain `kp` and integral gain `ki`.
class MahonyAhrs {
 public:
  MahonyAhrs(double sample_period, double kp, double ki)
      : period_(sample_period), kp_(kp), ki_(ki) {}
  bool update_imu(const dvec3& gyro, const dvec3& accel);
  bool update(const dvec3& gyro, const dvec3& accel, const dvec3& mag);
  const dquat& orientation() const { return q_; }
  void set_sample_period(double period) { period_ = period; }

 private:
  void correct(const dvec3& gyro, const dvec3& error);
  double period_;
  double kp_;
  double ki_;
  dvec3 integral_{0.0};
  dquat q_{1.0, 0.0, 0.0, 0.0};
};

}  // namespace ar_bridge
