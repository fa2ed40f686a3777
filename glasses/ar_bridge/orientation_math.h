#pragma once
// Quaternion helpers of the fusion: axis rotations, the yaw-pitch-roll angles of the order Y, X,
// Z, and the conversions to and from the (x, y, z, w) arrays the events carry. Angles in radians.

#include <array>

#include <glm/gtc/quaternion.hpp>

namespace ar_bridge {

/// Rotation by `angle` about the X, Y or Z axis.
glm::quat rx(float angle);
glm::quat ry(float angle);
glm::quat rz(float angle);

/// Angles for which Ry(yaw) × Rx(pitch) × Rz(roll) is the rotation.
struct YawPitchRoll {
  float yaw = 0.0f;
  float pitch = 0.0f;
  float roll = 0.0f;
};

/// The angles of `q` (normalised first), taken from its rotation matrix.
YawPitchRoll euler_yxz(const glm::quat& q);
/// Ry(yaw) × Rx(pitch) × Rz(roll).
glm::quat from_euler_yxz(float yaw, float pitch, float roll);

inline glm::quat from_xyzw(const std::array<float, 4>& v) {
  return glm::quat(v[3], v[0], v[1], v[2]);
}
inline std::array<float, 4> to_xyzw(const glm::quat& q) { return {q.x, q.y, q.z, q.w}; }

}  // namespace ar_bridge
