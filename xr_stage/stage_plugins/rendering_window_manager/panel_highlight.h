#pragma once
// The outline of the grabbed panel, and whether every screen has left the user's view.

#include <vector>

#include <glm/vec3.hpp>

#include "engine/app/app.h"
#include "engine/transform/transform.h"
#include "xr_stage/data/video_renderer_info.h"

namespace xr_stage::stage_plugins::rendering_window_manager {

/// The top and bottom edges of a panel in world space, with as many segments as its mesh.
struct PanelOutline {
  std::vector<glm::vec3> top;
  std::vector<glm::vec3> bottom;
};
PanelOutline panel_outline(const engine::transform::Transform& transform,
                           const data::VideoRendererInfo& info);

/// Adds the outline and the visibility systems to the per-frame schedule.
void add_panel_highlight_systems(engine::app::App& app);

}  // namespace xr_stage::stage_plugins::rendering_window_manager
