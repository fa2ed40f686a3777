// Lookups of the camera, the background plane and the panels.

#include "xr_stage/stage_plugins/passthrough/hand_scene.h"

#include <variant>

#include "engine/render/camera.h"
#include "xr_stage/data/app_state.h"
#include "xr_stage/stage_plugins/passthrough/passthrough_shared.h"
#include "xr_stage/stage_plugins/rendering_window_manager/rendering_window_manager.h"

namespace xr_stage::stage_plugins::passthrough {

using engine::transform::GlobalTransform;

std::optional<MainCamera> main_camera(engine::ecs::World& world) {
  const auto* state = world.get_resource<data::AppState>();
  if (!state || !state->camera_entity) return std::nullopt;
  const auto* transform = world.get<GlobalTransform>(*state->camera_entity);
  if (!transform) return std::nullopt;
  return MainCamera{*state->camera_entity, *transform};
}

std::optional<GlobalTransform> background_transform(engine::ecs::World& world) {
  std::optional<GlobalTransform> found;
  int count = 0;
  for (auto [e, transform] :
       world.query<const GlobalTransform, engine::ecs::With<PassthroughBackground>>()) {
    found = transform;
    ++count;
  }
  if (count != 1) return std::nullopt;
  return found;
}

float camera_vertical_fov(engine::ecs::World& world, std::optional<engine::ecs::Entity> camera,
                          float camera_fov_degrees) {
  if (camera) {
    if (const auto* projection = world.get<engine::render::Projection>(*camera)) {
      if (const auto* p = std::get_if<engine::render::PerspectiveProjection>(&projection->kind)) {
        return p->fov;
      }
    }
  }
  return camera_fov_degrees * 0.017453292f;
}

std::vector<PanelTarget> collect_panels(engine::ecs::World& world) {
  std::vector<PanelTarget> panels;
  for (auto [e, transform, info] :
       world.query<const GlobalTransform, const data::VideoRendererInfo,
                   engine::ecs::With<rendering_window_manager::GpuVideoRenderer>>()) {
    panels.push_back({e, transform, &info});
  }
  return panels;
}

}  // namespace xr_stage::stage_plugins::passthrough
