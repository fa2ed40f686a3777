#include "xr_stage/stage_plugins/rendering_window_manager/panel_geometry.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <numbers>

#include "shared/common_kox/numeric.h"

namespace xr_stage::stage_plugins::rendering_window_manager {
namespace {

constexpr float kPi = std::numbers::pi_v<float>;

// Two triangles per cell of a grid of (`columns` + 1) × (`rows` + 1) vertices laid out row by
// row, in the winding both panel meshes use.
void append_grid_triangles(engine::mesh::Mesh& mesh, std::uint32_t columns, std::uint32_t rows) {
  const std::uint32_t s = columns + 1;
  mesh.indices.reserve(mesh.indices.size() + std::size_t{rows} * columns * 6);
  for (std::uint32_t j = 0; j < rows; ++j) {
    for (std::uint32_t i = 0; i < columns; ++i) {
      const std::uint32_t a = j * s + i;
      mesh.indices.insert(mesh.indices.end(), {a, a + s, a + 1, a + 1, a + s, a + s + 1});
    }
  }
}

}  // namespace

glm::quat panel_flip_rotation() { return glm::angleAxis(kPi, glm::vec3(1.0f, 0.0f, 0.0f)); }

std::pair<float, float> panel_world_size(const common_kox::data::RenderingWindow& window,
                                         float fov) {
  const float w = static_cast<float>(window.width);
  const float h = static_cast<float>(window.height);
  const float s = fov * 0.13333334f / std::max(w, h);
  return {w * s, h * s};
}

float chrome_scale(float width) { return std::clamp(width / 1.28f, 0.4f, 2.5f); }

std::uint32_t curved_surface_columns(float width, float curvature, const CurvedSurface& surface) {
  const float c = common_kox::unit_clamp(curvature);
  const float wanted = width * surface.columns_per_unit * std::max(c, surface.least_bend);
  return std::clamp<std::uint32_t>(common_kox::saturating_floor<std::uint32_t>(wanted),
                                   surface.least_columns, 64);
}

engine::mesh::Mesh curved_surface_mesh(float width, float height, float curvature,
                                       const CurvedSurface& surface) {
  const float c = common_kox::unit_clamp(curvature);
  const float theta = kPi * c;
  const std::uint32_t n = curved_surface_columns(width, curvature, surface);
  // Rows are bounded like columns so a huge height cannot exhaust memory.
  const std::uint32_t m = std::clamp<std::uint32_t>(
      common_kox::saturating_floor<std::uint32_t>(height * 10.0f), 1, 4096);
  const float radius = width / theta;
  const bool flat = std::fabs(theta) < std::numeric_limits<float>::epsilon();
  const float s = surface.facing;

  engine::mesh::Mesh mesh;
  const std::size_t count = std::size_t{m + 1} * (n + 1);
  mesh.positions.reserve(count);
  mesh.normals.reserve(count);
  mesh.uvs.reserve(count);
  for (std::uint32_t j = 0; j <= m; ++j) {
    for (std::uint32_t i = 0; i <= n; ++i) {
      const float u = static_cast<float>(i) / static_cast<float>(n);
      const float v = static_cast<float>(j) / static_cast<float>(m);
      const float y = surface.top_edge_first ? (0.5f - v) * height : (v - 0.5f) * height;
      if (flat) {
        mesh.positions.push_back({(u - 0.5f) * width, y, 0.0f});
        mesh.normals.push_back({0.0f, 0.0f, s});
      } else {
        const float phi = (u - 0.5f) * theta;
        mesh.positions.push_back({radius * std::sin(phi), y, s * radius * (1.0f - std::cos(phi))});
        mesh.normals.push_back({-s * std::sin(phi), 0.0f, s * std::cos(phi)});
      }
      mesh.uvs.push_back({u, v});
    }
  }
  append_grid_triangles(mesh, n, m);
  return mesh;
}

engine::mesh::Mesh curved_panel_mesh(float width, float height, float curvature) {
  return curved_surface_mesh(width, height, curvature, kMonitorPanelSurface);
}

engine::mesh::Mesh rounded_bar_mesh(float width, float height, float curvature) {
  const float k = common_kox::unit_clamp(curvature);
  const float arc = kPi * k;
  const bool curved = k >= 0.001f;
  const float radius = curved ? width / arc : 0.0f;
  const float r = height / 2.0f;
  const float straight = std::max(width - height, 0.0f);
  const float d = straight / 2.0f;

  std::vector<glm::vec2> flat;
  engine::mesh::Mesh mesh;
  for (int row = 0; row < 3; ++row) {
    for (int j = 0; j <= 24; ++j) {
      flat.push_back(
          {-d + straight * static_cast<float>(j) / 24.0f, static_cast<float>(row - 1) * r});
    }
  }
  for (std::uint32_t row = 0; row < 2; ++row) {
    for (std::uint32_t j = 0; j < 24; ++j) {
      const std::uint32_t i = row * 25 + j;
      mesh.indices.insert(mesh.indices.end(), {i, i + 1, i + 25, i + 1, i + 26, i + 25});
    }
  }
  const auto cap = [&](float cx, float start) {
    const auto centre = static_cast<std::uint32_t>(flat.size());
    flat.push_back({cx, 0.0f});
    for (int j = 0; j <= 16; ++j) {
      const float a = start + static_cast<float>(j) * kPi / 16.0f;
      flat.push_back({cx + r * std::cos(a), r * std::sin(a)});
    }
    for (std::uint32_t j = 0; j < 16; ++j) {
      mesh.indices.insert(mesh.indices.end(), {centre, centre + j + 1, centre + j + 2});
    }
  };
  cap(-d, kPi / 2.0f);
  cap(d, -kPi / 2.0f);

  for (const auto& p : flat) {
    const float u = std::clamp((p.x + width / 2.0f) / width, 0.0f, 1.0f);
    const float v = std::clamp((r + p.y) / height, 0.0f, 1.0f);
    if (curved) {
      const float phi = (u - 0.5f) * arc;
      mesh.positions.push_back({radius * std::sin(phi), p.y, radius * (1.0f - std::cos(phi))});
      mesh.normals.push_back({-std::sin(phi), 0.0f, std::cos(phi)});
    } else {
      mesh.positions.push_back({p.x, p.y, 0.0f});
      mesh.normals.push_back({0.0f, 0.0f, 1.0f});
    }
    mesh.uvs.push_back({std::isnan(u) ? 0.0f : u, std::isnan(v) ? 0.0f : v});
  }
  return mesh;
}

PanelPoint panel_point_transform(float x, float y, float pixel_width, float pixel_height,
                                 float width, float height, float curvature) {
  const float a = common_kox::unit_clamp(curvature) * kPi;
  const float u = std::clamp(x / std::max(pixel_width, 1.0f), 0.0f, 1.0f) - 0.5f;
  const float v = std::clamp(y / std::max(pixel_height, 1.0f), 0.0f, 1.0f) - 0.5f;
  PanelPoint out;
  if (a < 0.0001f) {
    out.translation = {u * width, v * height, -0.005f};
    return out;
  }
  const float r = width / a;
  const float theta = u * a;
  out.translation = {std::sin(theta) * r, v * height, -0.005f - r * (1.0f - std::cos(theta))};
  out.rotation = glm::angleAxis(-theta, glm::vec3(0.0f, 1.0f, 0.0f));
  return out;
}

}  // namespace xr_stage::stage_plugins::rendering_window_manager
