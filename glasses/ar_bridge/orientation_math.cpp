#include "glasses/ar_bridge/orientation_math.h"

#include <algorithm>
#include <cmath>

namespace ar_bridge {

glm::quat rx(float angle) { return glm::quat(std::cos(angle / 2), std::sin(angle / 2), 0, 0); }
glm::quat ry(float angle) { return glm::quat(std::cos(angle / 2), 0, std::sin(angle / 2), 0); }
glm::quat rz(float angle) { return glm::quat(std::cos(angle / 2), 0, 0, std::sin(angle / 2)); }

YawPitchRoll euler_yxz(const glm::quat& q) {
  const glm::quat n = glm::normalize(q);
  const float x = n.x, y = n.y, z = n.z, w = n.w;
  // Entries of the rotation matrix R = Ry Rx Rz that the angles come from (row, column).
  const float m02 = 2 * (x * z + w * y);
  const float m12 = 2 * (y * z - w * x);
  const float m22 = 1 - 2 * (x * x + y * y);
  const float m10 = 2 * (x * y + w * z);
  const float m11 = 1 - 2 * (x * x + z * z);
  return {std::atan2(m02, m22), std::asin(std::clamp(-m12, -1.0f, 1.0f)), std::atan2(m10, m11)};
}

glm::quat from_euler_yxz(float yaw, float pitch, float roll) {
  return ry(yaw) * rx(pitch) * rz(roll);
}

}  // namespace ar_bridge
