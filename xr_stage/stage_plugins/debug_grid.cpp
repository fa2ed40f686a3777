#include "xr_stage/stage_plugins/debug_grid.h"

#include "engine/render/gizmos.h"

namespace xr_stage::stage_plugins {
namespace {

// The floor lies below the eye, so the grid is seen from above rather than edge-on.
constexpr float kFloorHeight = -1.5f;

// Gizmo lines live for one frame, so the grids are drawn anew every frame.
void draw_infinite_grids(engine::ecs::World& world) {
  auto* gizmos = world.get_resource_mut<engine::render::Gizmos>();
  if (!gizmos) return;
  for (auto [e, grid] : world.query<const InfiniteGrid>()) {
    gizmos->grid(glm::vec3(0.0f, kFloorHeight, 0.0f), glm::vec3(1, 0, 0), glm::vec3(0, 0, 1),
                 grid.cells, grid.spacing, grid.color);
  }
}

}  // namespace

void DebugGridPlugin::build(engine::app::App& app) {
  app.add_systems(engine::app::Update, draw_infinite_grids);
}

void show_infinite_grid(engine::ecs::World& world) { world.commands().spawn(InfiniteGrid{}); }

}  // namespace xr_stage::stage_plugins
