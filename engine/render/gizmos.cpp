#include "engine/render/gizmos.h"

namespace engine::render {

void Gizmos::grid(glm::vec3 center, glm::vec3 u, glm::vec3 v, std::uint32_t cells, float spacing,
                  Color color) {
  const float half = static_cast<float>(cells) * spacing * 0.5f;
  for (std::uint32_t i = 0; i <= cells; ++i) {
    const float t = -half + static_cast<float>(i) * spacing;
    line(center + u * t - v * half, center + u * t + v * half, color);
    line(center + v * t - u * half, center + v * t + u * half, color);
  }
}

void Gizmos::axes(glm::vec3 origin, float length) {
  line(origin, origin + glm::vec3(length, 0, 0), Color::rgba(1, 0, 0));
  line(origin, origin + glm::vec3(0, length, 0), Color::rgba(0, 1, 0));
  line(origin, origin + glm::vec3(0, 0, length), Color::rgba(0, 0, 1));
}

}  // namespace engine::render
