#pragma once
// The XR controllers' action set: two aim poses, triggers, squeezes and thumbsticks, a primary
// and a secondary button, with binding suggestions for three interaction profiles, and one
// laser pointer per controller that follows its aim pose.

#include <cstdint>
#include <memory>
#include <vector>

#include <glm/vec2.hpp>

#include "engine/ecs/world.h"
#include "xr/openxr_layer/actions.h"

namespace xr_stage::stage_plugins::openxr_controller {

enum class ControllerHand : std::uint8_t { Left, Right };

/// On each pointer entity.
struct XrControllerPointer {
  ControllerHand hand = ControllerHand::Right;
};
/// On the beam, a child of its pointer; purely visual.
struct XrLaserBeam {};

/// The action set and its ten actions; inserted once at start-up, never removed.
struct OpenXrControllerActions {
  std::shared_ptr<openxr_layer::ActionSetHandle> action_set;
  std::shared_ptr<openxr_layer::ActionHandle> left_aim_pose, right_aim_pose, left_trigger,
      right_trigger, left_squeeze, right_squeeze, left_thumbstick, right_thumbstick, primary_button,
      secondary_button;
};

/// This frame's action states; a read that failed counts as 0 or released.
struct ControllerInputs {
  float left_trigger = 0.0f, right_trigger = 0.0f;
  float left_squeeze = 0.0f, right_squeeze = 0.0f;
  glm::vec2 left_thumbstick{0.0f}, right_thumbstick{0.0f};
  bool primary_button = false, secondary_button = false;
};

/// The 24 suggestions: Oculus Touch, Valve Index, then the Khronos simple controller.
std::vector<openxr_layer::OxrSuggestActionBinding> controller_binding_suggestions(
    const OpenXrControllerActions& actions);

void create_controller_actions(engine::ecs::World& world);
void suggest_controller_bindings(engine::ecs::World& world);
void attach_controller_action_set(engine::ecs::World& world);
void sync_controller_actions(engine::ecs::World& world);
void spawn_controller_pointers(engine::ecs::World& world);
/// Hides a pointer while the runtime gives no valid position for it (no controller in hand),
/// so that no laser starts between the user's eyes.
void show_located_pointers(engine::ecs::World& world);
/// Reads the action states into ControllerInputs (Update, after the sync).
void read_controller_inputs(engine::ecs::World& world);

}  // namespace xr_stage::stage_plugins::openxr_controller
