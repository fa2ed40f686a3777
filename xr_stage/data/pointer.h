#pragma once
// Which panel a pointer's ray meets, and at which pixel of the monitor or window it shows. Flat
// panels are a rectangle in their plane z = 0; curved ones a cylinder section about local y
// whose edges bend towards -z, as the panel mesh is built.

#include <optional>

#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>

#include "engine/ecs/entity.h"
#include "engine/ecs/world.h"
#include "engine/picking/pointer.h"
#include "engine/render/camera.h"
#include "xr_stage/data/video_renderer_info.h"

namespace xr_stage::data {

/// A ray's hit on a panel: `t` along the ray in the panel's own units, `u` and `v` from 0 to 1
/// across it from its local -x and -y edges.
struct PanelHit {
  float t = 0.0f;
  float u = 0.0f;
  float v = 0.0f;
};

/// The ray test against one panel with world transform `panel_transform`. Hits nearer than
/// 0.05 are ignored; the panel's edges count as inside.
std::optional<PanelHit> intersect_panel(const engine::render::Ray3d& ray,
                                        const glm::mat4& panel_transform,
                                        const VideoRendererInfo& info);

/// The pixel size a panel's positions are in: its window's, or its captured frame's while the
/// window's size is not known.
glm::vec2 panel_pixel_size(const VideoRendererInfo& info);

/// The panel that owns `e`: `e` itself or its nearest ancestor with a VideoRendererInfo.
std::optional<engine::ecs::Entity> find_display_view(const engine::ecs::World& world,
                                                     engine::ecs::Entity e);

/// Where a pointer event on a panel lands, in pixels of what the panel shows.
struct PanelPointer {
  engine::ecs::Entity panel;
  glm::vec2 position{0.0f};  // x right, y down, origin top-left
};

/// The pointer position on the panel under `target`, cast from the first camera whose ray
/// through `location` hits it, in pixels of the panel's window (or of its captured frame when
/// the window's size is not known). None when nothing is hit.
std::optional<PanelPointer> pointer_pos(engine::ecs::World& world, engine::ecs::Entity target,
                                        const std::optional<engine::picking::Location>& location);

}  // namespace xr_stage::data
