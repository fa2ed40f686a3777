// update_curvature: the curvature keys bend the basic-mode grid, or the grabbed monitor, window
// or web panel.

#include "engine/assets/assets.h"
#include "engine/input/button_input.h"
#include "engine/input/key_code.h"
#include "engine/mesh/mesh.h"
#include "shared/persistent_store/persistent.h"
#include "xr_stage/data/app_state.h"
#include "xr_stage/data/app_triggers.h"
#include "xr_stage/data/ar_space_args.h"
#include "xr_stage/data/basic_mode_curvature.h"
#include "xr_stage/data/input_controller.h"
#include "xr_stage/data/video_renderer_info.h"
#include "xr_stage/stage_plugins/input_controller/input_controller.h"
#include "xr_stage/stage_plugins/input_controller/log.h"
#include "xr_stage/stage_plugins/rendering_window_manager/rendering_window_manager.h"
#include "xr_stage/stage_plugins/web_window_manager/web_window_manager.h"

namespace xr_stage::stage_plugins::input_controller {
namespace {

using engine::ecs::Entity;
using engine::ecs::World;
using web_window_manager::WebWindowRoot;

constexpr float kStep = 0.1f;

void bend_basic_grid(World& world, bool inc) {
  auto& grid = world.resource_mut<data::BasicModeCurvature>();
  // Increase wins when both fire.
  grid.value = step_curvature(grid.value, inc ? kStep : -kStep);
  const float c = grid.value;
  world.trigger(data::RelayoutBasicModeGridTrigger{});
  std::vector<Entity> roots;
  for (auto [e, root] : world.query<const WebWindowRoot>()) roots.push_back(e);
  for (const Entity e : roots) {
    auto* root = world.get_mut<WebWindowRoot>(e);
    root->curvature = c;
    web_window_manager::rebuild_web_window_meshes(world, *root);
  }
}

void bend_panel(World& world, Entity panel, bool inc, bool dec) {
  const auto* meshes = world.get_resource<engine::assets::Assets<engine::mesh::Mesh>>();
  const auto* info = world.get<data::VideoRendererInfo>(panel);
  if (!meshes || !info || !meshes->get(info->mesh)) return;
  auto* changed = world.get_mut<data::VideoRendererInfo>(panel);
  // Both keys may act in one frame, each with its own rebuild.
  if (inc) {
    changed->curvature = step_curvature(changed->curvature, kStep);
    rendering_window_manager::rebuild_panel_mesh(world, *changed);
  }
  if (dec) {
    changed->curvature = step_curvature(changed->curvature, -kStep);
    rendering_window_manager::rebuild_panel_mesh(world, *changed);
  }
}

void bend_web_panel(World& world, Entity panel, bool inc, bool dec) {
  auto* root = world.get_mut<WebWindowRoot>(panel);
  if (inc) root->curvature = step_curvature(root->curvature, kStep);
  if (dec) root->curvature = step_curvature(root->curvature, -kStep);
  web_window_manager::rebuild_web_window_meshes(world, *root);
  log()->info("Web window curvature adjusted to {:.2f}", root->curvature);
}

}  // namespace

void update_curvature(World& world) {
  if (const auto* lock = world.get_resource<data::AppCursorLockState>(); lock && lock->active) {
    return;
  }
  const auto* bindings = world.get_resource<persistent_store::Persistent<data::InputController>>();
  const auto* keys = world.get_resource<engine::input::ButtonInput<engine::input::KeyCode>>();
  if (!bindings || !keys) return;
  const auto& map = bindings->get().key_bindings;
  const bool inc =
      data::bindings_pressed(map, data::InputControllerAction::CurvatureIncrease, *keys);
  const bool dec =
      data::bindings_pressed(map, data::InputControllerAction::CurvatureDecrease, *keys);
  if (!inc && !dec) return;

  const auto* args = world.get_resource<data::RiRididArgs>();
  if (args && args->basic_mode) {
    if (world.has_resource<data::BasicModeCurvature>()) bend_basic_grid(world, inc);
    return;
  }
  const auto* state = world.get_resource<data::AppState>();
  if (!state || !state->grabbed_panel) return;
  const Entity grabbed = *state->grabbed_panel;
  if (world.has<data::VideoRendererInfo>(grabbed)) {
    bend_panel(world, grabbed, inc, dec);
  } else if (world.has<WebWindowRoot>(grabbed)) {
    bend_web_panel(world, grabbed, inc, dec);
  }
}

}  // namespace xr_stage::stage_plugins::input_controller
