#pragma once
// Camera moves relayed from the UI link; applied only while fresh.

#include <glm/vec3.hpp>

namespace xr_stage::data {

struct RemoteCameraInput {
  glm::vec3 direction{0.0f};  // x right, y up, z forward
  float received_at = 0.0f;   // engine elapsed seconds at arrival
};

}  // namespace xr_stage::data
