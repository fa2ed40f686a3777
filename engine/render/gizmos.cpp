#include "engine/render/gizmos.h"

#include <algorithm>
#include <cmath>
#include <numbers>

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

void Gizmos::sphere(glm::vec3 center, float radius, Color color, std::uint32_t resolution) {
  const std::uint32_t n = std::max<std::uint32_t>(resolution, 3);
  const glm::vec3 axes[3][2] = {
      {{1, 0, 0}, {0, 1, 0}}, {{0, 1, 0}, {0, 0, 1}}, {{0, 0, 1}, {1, 0, 0}}};
  for (const auto& plane : axes) {
    auto point = [&](std::uint32_t i) {
      const float a =
          2.0f * std::numbers::pi_v<float> * static_cast<float>(i) / static_cast<float>(n);
      return center + radius * (std::cos(a) * plane[0] + std::sin(a) * plane[1]);
    };
    for (std::uint32_t i = 0; i < n; ++i) line(point(i), point(i + 1), color);
  }
}

}  // namespace engine::render
