#pragma once
// Window control handles: along the edge of every monitor or window panel where its picture's
// first row is, a thin bar the controller's laser grabs, with a move grip, a rotate grip and a
// curvature track with its knob. Panels carry a half turn about x and show their local -z side,
// so the handle's parts sit on its -z side too.

#include <cstdint>
#include <optional>
#include <variant>

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

#include "engine/assets/assets.h"
#include "engine/ecs/world.h"
#include "engine/mesh/mesh.h"
#include "engine/render/material.h"
#include "engine/transform/transform.h"
#include "xr_stage/stage_plugins/openxr_controller/controller_actions.h"

namespace xr_stage::stage_plugins::openxr_controller {

enum class HandleZone : std::uint8_t { Move = 0, Rotate = 1, Curvature = 2, CurvatureKnob = 3 };

struct WindowControlHandle {
  engine::ecs::Entity window;
};
struct HandleVisualElement {
  engine::assets::Handle<engine::render::StandardMaterial> normal_material;
  engine::assets::Handle<engine::render::StandardMaterial> hover_material;
  HandleZone zone = HandleZone::Move;
};
struct HandleCurvatureKnob {
  engine::ecs::Entity window;
  float track_center = 0.115f;
  float track_length = 0.24f;
};

struct XrHandleAssets {
  engine::assets::Handle<engine::mesh::Mesh> bar_mesh;
  engine::assets::Handle<engine::render::StandardMaterial> bar_material;
  engine::assets::Handle<engine::mesh::Mesh> icon_mesh;
  engine::assets::Handle<engine::render::StandardMaterial> move_icon_material,
      move_icon_hover_material, rotate_icon_material, rotate_icon_hover_material;
  engine::assets::Handle<engine::mesh::Mesh> icon_dot_mesh;
  engine::assets::Handle<engine::render::StandardMaterial> icon_dot_material;
  engine::assets::Handle<engine::mesh::Mesh> track_mesh;
  engine::assets::Handle<engine::render::StandardMaterial> track_material;
  engine::assets::Handle<engine::mesh::Mesh> knob_mesh;
  engine::assets::Handle<engine::render::StandardMaterial> knob_material, knob_hover_material;
};

/// The running handle action; each follows one controller and acts on one panel.
struct TranslationAction {
  ControllerHand hand;
  engine::ecs::Entity window;
  glm::vec3 grab_controller{0.0f};
  engine::transform::Transform grab_panel;
  glm::vec3 stick_offset{0.0f};
};
struct WristRotateAction {
  ControllerHand hand;
  engine::ecs::Entity window;
  glm::quat grab_controller{1.0f, 0.0f, 0.0f, 0.0f};
  engine::transform::Transform grab_panel;
  glm::quat stick_rotation{1.0f, 0.0f, 0.0f, 0.0f};
};
struct CurvatureSlideAction {
  ControllerHand hand;
  engine::ecs::Entity window;
  engine::ecs::Entity handle;
  float track_center = 0.115f;
  float track_length = 0.24f;
};
using ActiveHandleAction = std::variant<TranslationAction, WristRotateAction, CurvatureSlideAction>;

/// The zone a hit at handle-space (x, y) falls in; none outside the bar's hit rectangle.
std::optional<HandleZone> handle_zone_at(float x, float y);
/// Curvature from a handle-space x on the track, clamped to [0, 1].
float curvature_at(float x, float track_center = 0.115f, float track_length = 0.24f);
/// The handle's transform next to a panel with world rotation R and translation p.
engine::transform::Transform handle_placement(const glm::mat4& panel_world, float panel_height);

void setup_xr_handle_assets(engine::ecs::World& world);
void sync_window_control_handles(engine::ecs::World& world);
void sync_handle_knob_positions(engine::ecs::World& world);
void update_window_control_handle_transforms(engine::ecs::World& world);
void update_active_handle_transform(engine::ecs::World& world);

/// Starts the action of `zone` on `window` for the pointer `pointer` (a trigger press over a
/// hovered zone); `x` is the hit's handle-space x.
std::optional<ActiveHandleAction> start_handle_action(engine::ecs::World& world,
                                                      engine::ecs::Entity handle,
                                                      engine::ecs::Entity window, HandleZone zone,
                                                      float x, engine::ecs::Entity pointer,
                                                      ControllerHand hand);

/// Sets a panel's curvature and builds its curved mesh again.
void set_panel_curvature(engine::ecs::World& world, engine::ecs::Entity panel, float curvature);

}  // namespace xr_stage::stage_plugins::openxr_controller
