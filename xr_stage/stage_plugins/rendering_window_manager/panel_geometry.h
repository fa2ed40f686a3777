#pragma once
// Size rules and meshes shared by monitor and window panels. Lengths are world units; pixel
// sizes are those of the captured monitor or window.

#include <cstdint>
#include <utility>

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

#include "engine/mesh/mesh.h"
#include "shared/common_kox/data/rendering_window.h"

namespace xr_stage::stage_plugins::rendering_window_manager {

/// The half turn about x that every panel carries, in single precision.
glm::quat panel_flip_rotation();

/// (width, height) of a panel: its longer side is `fov` × 0.13333334.
std::pair<float, float> panel_world_size(const common_kox::data::RenderingWindow& window,
                                         float fov);

/// The scale of a panel's chrome bar and lock markers for a panel `width` wide.
float chrome_scale(float width);

/// A panel's surface bent about the vertical axis; its visible face looks towards -z.
engine::mesh::Mesh curved_panel_mesh(float width, float height, float curvature);

/// Two triangles per cell of a grid of (`columns` + 1) × (`rows` + 1) vertices laid out row by
/// row, in the winding both panel meshes use.
void append_grid_triangles(engine::mesh::Mesh& mesh, std::uint32_t columns, std::uint32_t rows);

/// The chrome bar's pill, bent like its panel (111 vertices, 128 triangles).
engine::mesh::Mesh rounded_bar_mesh(float width, float height, float curvature);

/// Where a marker at pixel (x, y) of the captured window sits in the panel's own frame.
struct PanelPoint {
  glm::vec3 translation{0.0f};
  glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
};
PanelPoint panel_point_transform(float x, float y, float pixel_width, float pixel_height,
                                 float width, float height, float curvature);

}  // namespace xr_stage::stage_plugins::rendering_window_manager
