#include "glasses/ar_bridge/ahrs.h"

#include <cmath>

namespace ar_bridge {

namespace {

bool normalised(const dvec3& v, dvec3& out) {
  const double n = glm::length(v);
  if (!(n > 0.0) || !std::isfinite(n)) return false;
  out = v / n;
  return true;
}

// q ⊗ (0, v).
dquat times_vector(const dquat& q, const dvec3& v) { return q * dquat(0.0, v.x, v.y, v.z); }

// The earth-frame direction of the magnetometer reading, flattened to (bx, 0, bz).
dvec3 earth_field(const dquat& q, const dvec3& m) {
  const dquat h = q * dquat(0.0, m.x, m.y, m.z) * glm::conjugate(q);
  return {std::sqrt(h.x * h.x + h.y * h.y), 0.0, h.z};
}

}  // namespace

bool MadgwickAhrs::update_imu(const dvec3& gyro, const dvec3& accel) {
  dvec3 a;
  if (!normalised(accel, a)) return false;
  const double q0 = q_.w, q1 = q_.x, q2 = q_.y, q3 = q_.z;
  // Objective: the estimated gravity direction minus the measured one.
  const double f1 = 2 * (q1 * q3 - q0 * q2) - a.x;
  const double f2 = 2 * (q0 * q1 + q2 * q3) - a.y;
  const double f3 = 2 * (0.5 - q1 * q1 - q2 * q2) - a.z;
  // Jacobianᵀ × objective, components (w, x, y, z).
  const glm::dvec4 step(-2 * q2 * f1 + 2 * q1 * f2, 2 * q3 * f1 + 2 * q0 * f2 - 4 * q1 * f3,
                        -2 * q0 * f1 + 2 * q3 * f2 - 4 * q2 * f3, 2 * q1 * f1 + 2 * q2 * f2);
  integrate(gyro, step);
  return true;
}

bool MadgwickAhrs::update(const dvec3& gyro, const dvec3& accel, const dvec3& mag) {
  dvec3 a, m;
  if (!normalised(accel, a) || !normalised(mag, m)) return false;
  const dvec3 b = earth_field(q_, m);
  const double bx = b.x, bz = b.z;
  const double q0 = q_.w, q1 = q_.x, q2 = q_.y, q3 = q_.z;
  const double f[6] = {
      2 * (q1 * q3 - q0 * q2) - a.x,
      2 * (q0 * q1 + q2 * q3) - a.y,
      2 * (0.5 - q1 * q1 - q2 * q2) - a.z,
      2 * bx * (0.5 - q2 * q2 - q3 * q3) + 2 * bz * (q1 * q3 - q0 * q2) - m.x,
      2 * bx * (q1 * q2 - q0 * q3) + 2 * bz * (q0 * q1 + q2 * q3) - m.y,
      2 * bx * (q0 * q2 + q1 * q3) + 2 * bz * (0.5 - q1 * q1 - q2 * q2) - m.z,
  };
  // Rows of the Jacobian, columns (w, x, y, z).
  const double j[6][4] = {
      {-2 * q2, 2 * q3, -2 * q0, 2 * q1},
      {2 * q1, 2 * q0, 2 * q3, 2 * q2},
      {0, -4 * q1, -4 * q2, 0},
      {-2 * bz * q2, 2 * bz * q3, -4 * bx * q2 - 2 * bz * q0, -4 * bx * q3 + 2 * bz * q1},
      {-2 * bx * q3 + 2 * bz * q1, 2 * bx * q2 + 2 * bz * q0, 2 * bx * q1 + 2 * bz * q3,
       -2 * bx * q0 + 2 * bz * q2},
      {2 * bx * q2, 2 * bx * q3 - 4 * bz * q1, 2 * bx * q0 - 4 * bz * q2, 2 * bx * q1},
  };
  glm::dvec4 step(0.0);
  for (int r = 0; r < 6; ++r) {
    for (int c = 0; c < 4; ++c) step[c] += j[r][c] * f[r];
  }
  integrate(gyro, step);
  return true;
}

void MadgwickAhrs::integrate(const dvec3& gyro, const glm::dvec4& step) {
  const double n = glm::length(step);
  const glm::dvec4 s = n > 0.0 ? step / n : glm::dvec4(0.0);
  const dquat rate = times_vector(q_, gyro) * 0.5;
  const dquat q_dot(rate.w - beta_ * s[0], rate.x - beta_ * s[1], rate.y - beta_ * s[2],
                    rate.z - beta_ * s[3]);
  q_ = glm::normalize(q_ + q_dot * period_);
}

bool MahonyAhrs::update_imu(const dvec3& gyro, const dvec3& accel) {
  dvec3 a;
  if (!normalised(accel, a)) return false;
  const double q0 = q_.w, q1 = q_.x, q2 = q_.y, q3 = q_.z;
  const dvec3 v(2 * (q1 * q3 - q0 * q2), 2 * (q0 * q1 + q2 * q3),
                q0 * q0 - q1 * q1 - q2 * q2 + q3 * q3);
  correct(gyro, glm::cross(a, v));
  return true;
}

bool MahonyAhrs::update(const dvec3& gyro, const dvec3& accel, const dvec3& mag) {
  dvec3 a, m;
  if (!normalised(accel, a) || !normalised(mag, m)) return false;
  const dvec3 b = earth_field(q_, m);
  const double bx = b.x, bz = b.z;
  const double q0 = q_.w, q1 = q_.x, q2 = q_.y, q3 = q_.z;
  const dvec3 v(2 * (q1 * q3 - q0 * q2), 2 * (q0 * q1 + q2 * q3),
                q0 * q0 - q1 * q1 - q2 * q2 + q3 * q3);
  const dvec3 w(2 * bx * (0.5 - q2 * q2 - q3 * q3) + 2 * bz * (q1 * q3 - q0 * q2),
                2 * bx * (q1 * q2 - q0 * q3) + 2 * bz * (q0 * q1 + q2 * q3),
                2 * bx * (q0 * q2 + q1 * q3) + 2 * bz * (0.5 - q1 * q1 - q2 * q2));
  correct(gyro, glm::cross(a, v) + glm::cross(m, w));
  return true;
}

void MahonyAhrs::correct(const dvec3& gyro, const dvec3& error) {
  if (ki_ > 0.0) {
    integral_ += error * period_;
  } else {
    integral_ = dvec3(0.0);
  }
  const dvec3 adjusted = gyro + error * kp_ + integral_ * ki_;
  const dquat q_dot = times_vector(q_, adjusted) * 0.5;
  q_ = glm::normalize(q_ + q_dot * period_);
}

}  // namespace ar_bridge
