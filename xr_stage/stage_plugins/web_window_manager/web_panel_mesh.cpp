#include "xr_stage/stage_plugins/web_window_manager/web_panel_mesh.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>

#include "xr_stage/stage_plugins/rendering_window_manager/panel_geometry.h"

namespace xr_stage::stage_plugins::web_window_manager {
namespace {

// A truncated product as a count: NaN and negatives give 0, the rest is bounded by `max`.
std::uint32_t truncated_count(float v, std::uint32_t max) {
  if (!(v > 0.0f)) return 0;
  return v >= static_cast<float>(max) ? max : static_cast<std::uint32_t>(v);
}

}  // namespace

engine::mesh::Mesh curved_panel_mesh(float width, float height, float curvature) {
  const float c = curvature > 0.0f ? std::min(curvature, 1.0f) : 0.0f;
  if (c < 0.001f) return engine::mesh::rectangle(width, height);

  const std::uint32_t columns =
      std::max<std::uint32_t>(truncated_count(width * 16.0f * std::max(c, 0.2f), 64), 8);
  // Rows grow with the height; the bound keeps a huge height from exhausting memory.
  const std::uint32_t rows = std::max<std::uint32_t>(truncated_count(height * 10.0f, 4096), 1);
  const float theta = std::numbers::pi_v<float> * c;
  const float radius = width / theta;

  engine::mesh::Mesh mesh;
  const std::size_t count = std::size_t{rows + 1} * (columns + 1);
  mesh.positions.reserve(count);
  mesh.normals.reserve(count);
  mesh.uvs.reserve(count);
  for (std::uint32_t r = 0; r <= rows; ++r) {
    const float v = static_cast<float>(r) / static_cast<float>(rows);
    const float y = (0.5f - v) * height;
    for (std::uint32_t k = 0; k <= columns; ++k) {
      const float u = static_cast<float>(k) / static_cast<float>(columns);
      const float a = theta * (u - 0.5f);
      mesh.positions.push_back({radius * std::sin(a), y, radius * (1.0f - std::cos(a))});
      mesh.normals.push_back({-std::sin(a), 0.0f, std::cos(a)});
      mesh.uvs.push_back({u, v});
    }
  }
  rendering_window_manager::append_grid_triangles(mesh, columns, rows);
  return mesh;
}

// The monitor panels' bar is the same pill, bent the same way.
engine::mesh::Mesh curved_pill_mesh(float length, float thickness, float curvature) {
  return rendering_window_manager::rounded_bar_mesh(length, thickness, curvature);
}

}  // namespace xr_stage::stage_plugins::web_window_manager
