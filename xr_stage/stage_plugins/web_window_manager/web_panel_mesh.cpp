#include "xr_stage/stage_plugins/web_window_manager/web_panel_mesh.h"

#include "shared/common_kox/numeric.h"
#include "xr_stage/stage_plugins/rendering_window_manager/panel_geometry.h"

namespace xr_stage::stage_plugins::web_window_manager {
namespace {

// Web windows carry no half turn: their face and their bend look towards +z.
constexpr rendering_window_manager::CurvedSurface kWebPanelSurface{
    .columns_per_unit = 16.0f,
    .least_bend = 0.2f,
    .least_columns = 8,
    .facing = 1.0f,
    .top_edge_first = true,
};

}  // namespace

engine::mesh::Mesh curved_panel_mesh(float width, float height, float curvature) {
  if (common_kox::unit_clamp(curvature) < 0.001f) return engine::mesh::rectangle(width, height);
  return rendering_window_manager::curved_surface_mesh(width, height, curvature, kWebPanelSurface);
}

// The monitor panels' bar is the same pill, bent the same way.
engine::mesh::Mesh curved_pill_mesh(float length, float thickness, float curvature) {
  return rendering_window_manager::rounded_bar_mesh(length, thickness, curvature);
}

}  // namespace xr_stage::stage_plugins::web_window_manager
