#include "xr/xr_layer/camera.h"

#include <cmath>

namespace xr_layer {

float XrProjection::far() const {
  return projection_matrix[3][2] / (projection_matrix[2][2] + 1.0f);
}

std::array<glm::vec3, 8> XrProjection::frustum_corners(float z_near, float z_far) const {
  const glm::mat4 inverse = glm::inverse(projection_matrix);
  constexpr std::array<glm::vec2, 4> corners = {glm::vec2{1.0f, -1.0f}, glm::vec2{1.0f, 1.0f},
                                                glm::vec2{-1.0f, 1.0f}, glm::vec2{-1.0f, -1.0f}};
  std::array<glm::vec3, 8> out;
  for (std::size_t i = 0; i < corners.size(); ++i) {
    const glm::vec4 v = inverse * glm::vec4(corners[i], 1.0f, 1.0f);
    const glm::vec3 p(v.x, v.y, -v.z);  // no division by w, as the engine's frustum asks
    out[i] = p * z_near;
    out[i + 4] = p * z_far;
  }
  return out;
}

glm::mat4 projection_from_fov(const XrFov& fov, float near) {
  constexpr float far_constant = -1.0f;
  const float tl = std::tan(fov.angle_left), tr = std::tan(fov.angle_right);
  const float tu = std::tan(fov.angle_up), td = std::tan(fov.angle_down);
  const float w = tr - tl, h = tu - td;
  glm::mat4 m(0.0f);
  m[0][0] = 2.0f / w;
  m[1][1] = 2.0f / h;
  m[2][0] = (tl + tr) / w;
  m[2][1] = (tu + td) / h;
  m[2][3] = -1.0f;
  if (near >= far_constant) {
    m[3][2] = near;
  } else {
    m[2][2] = 1.0f / (far_constant - near);
    m[3][2] = near / (far_constant - near);
  }
  return m;
}

glm::mat4 engine_clip_from_view(const glm::mat4& xr_projection) {
  glm::mat4 d(1.0f);
  d[1][1] = -1.0f;  // y down
  d[2][2] = -1.0f;  // z' = w − z: reverse depth becomes forward depth
  d[3][2] = 1.0f;
  return d * xr_projection;
}

glm::quat orientation_rule(float x, float y, float z, float w) {
  const float squared = x * x + y * y + z * z + w * w;
  if (squared == 0.0f) return glm::quat(1.0f, 0.0f, 0.0f, 0.0f);
  glm::quat q(w, x, y, z);
  if (std::abs(squared - 1.0f) > 0.0002f) q /= std::sqrt(squared);
  return q;
}

}  // namespace xr_layer
