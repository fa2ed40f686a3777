#pragma once
// What the hand overlay and the gestures read of the scene each frame: the main 3D camera, the
// one passthrough background plane, the camera's vertical field of view and the panels.

#include <optional>
#include <vector>

#include "engine/ecs/world.h"
#include "engine/transform/transform.h"
#include "xr_stage/stage_plugins/passthrough/landmark_ray.h"

namespace xr_stage::stage_plugins::passthrough {

/// The main 3D camera that AppState names, with its world transform; none before it exists.
struct MainCamera {
  engine::ecs::Entity entity;
  engine::transform::GlobalTransform transform;
};
std::optional<MainCamera> main_camera(engine::ecs::World& world);

/// The world transform of the background plane, when exactly one plane exists.
std::optional<engine::transform::GlobalTransform> background_transform(engine::ecs::World& world);

/// The camera's vertical field of view in radians: its perspective projection's, otherwise
/// `camera_fov_degrees` converted.
float camera_vertical_fov(engine::ecs::World& world, std::optional<engine::ecs::Entity> camera,
                          float camera_fov_degrees);

/// Every captured monitor or window panel with its world transform. The records point into the
/// world and are valid until it changes.
std::vector<PanelTarget> collect_panels(engine::ecs::World& world);

}  // namespace xr_stage::stage_plugins::passthrough
