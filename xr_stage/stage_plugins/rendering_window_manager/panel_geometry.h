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

/// How one kind of panel divides and faces its bent surface.
struct CurvedSurface {
  /// Columns per world unit of width at full curvature; the count stops falling below
  /// `least_bend` and lies between `least_columns` and 64.
  float columns_per_unit = 10.0f;
  float least_bend = 0.1f;
  std::uint32_t least_columns = 4;
  /// -1: the visible face looks towards -z and the edges bend towards -z; +1: towards +z.
  float facing = -1.0f;
  /// Whether texture row v = 0 is the top edge (else the bottom edge).
  bool top_edge_first = false;
};

/// Monitor and window panels: they carry a half turn about x, so their face looks towards -z.
inline constexpr CurvedSurface kMonitorPanelSurface{};

/// The columns of a surface `width` wide bent by `curvature` (clamped to 0 to 1).
std::uint32_t curved_surface_columns(float width, float curvature, const CurvedSurface& surface);

/// A surface of `width` × `height` world units bent through π × `curvature` (clamped to 0 to 1)
/// about the vertical axis, with rows every tenth of a unit (1 to 4096).
engine::mesh::Mesh curved_surface_mesh(float width, float height, float curvature,
                                       const CurvedSurface& surface);

/// A panel's surface bent about the vertical axis; its visible face looks towards -z.
engine::mesh::Mesh curved_panel_mesh(float width, float height, float curvature);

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
