#include "xr_stage/stage_plugins/openxr_controller/controller_actions.h"

#include <array>
#include <string>

#include "engine/assets/assets.h"
#include "engine/mesh/mesh.h"
#include "engine/mesh/mesh_plugin.h"
#include "engine/render/material.h"
#include "engine/render/visibility.h"
#include "engine/transform/transform.h"
#include "xr/openxr_layer/result_description.h"
#include "xr/openxr_layer/spaces.h"
#include "xr/xr_layer/spaces.h"
#include "xr_stage/stage_plugins/openxr_controller/controller_log.h"
#include "xr_stage/stage_plugins/openxr_controller/controller_meshes.h"

namespace xr_stage::stage_plugins::openxr_controller {

using engine::ecs::Entity;
using engine::ecs::World;
using engine::render::Color;
using engine::render::StandardMaterial;
using engine::transform::Transform;
using openxr_layer::ActionHandle;
using openxr_layer::OxrSuggestActionBinding;

namespace {

constexpr const char* kTouch = "/interaction_profiles/oculus/touch_controller";
constexpr const char* kIndex = "/interaction_profiles/valve/index_controller";
constexpr const char* kSimple = "/interaction_profiles/khr/simple_controller";

struct ActionSpec {
  std::shared_ptr<ActionHandle> OpenXrControllerActions::*field;
  const char* name;
  const char* localized;
  XrActionType type;
  const char* failure;
};

const std::array<ActionSpec, 10> kActions = {{
    {&OpenXrControllerActions::left_aim_pose, "left_aim_pose", "Left Controller Aim Pose",
     XR_ACTION_TYPE_POSE_INPUT, "Failed to create left aim pose action"},
    {&OpenXrControllerActions::right_aim_pose, "right_aim_pose", "Right Controller Aim Pose",
     XR_ACTION_TYPE_POSE_INPUT, "Failed to create right aim pose action"},
    {&OpenXrControllerActions::left_trigger, "left_trigger", "Left Trigger Value",
     XR_ACTION_TYPE_FLOAT_INPUT, "Failed to create left trigger action"},
    {&OpenXrControllerActions::right_trigger, "right_trigger", "Right Trigger Value",
     XR_ACTION_TYPE_FLOAT_INPUT, "Failed to create right trigger action"},
    {&OpenXrControllerActions::left_squeeze, "left_squeeze", "Left Squeeze Value",
     XR_ACTION_TYPE_FLOAT_INPUT, "Failed to create left squeeze action"},
    {&OpenXrControllerActions::right_squeeze, "right_squeeze", "Right Squeeze Value",
     XR_ACTION_TYPE_FLOAT_INPUT, "Failed to create right squeeze action"},
    {&OpenXrControllerActions::left_thumbstick, "left_thumbstick", "Left Thumbstick Vector",
     XR_ACTION_TYPE_VECTOR2F_INPUT, "Failed to create left thumbstick action"},
    {&OpenXrControllerActions::right_thumbstick, "right_thumbstick", "Right Thumbstick Vector",
     XR_ACTION_TYPE_VECTOR2F_INPUT, "Failed to create right thumbstick action"},
    {&OpenXrControllerActions::primary_button, "primary_button", "Primary Button Click",
     XR_ACTION_TYPE_BOOLEAN_INPUT, "Failed to create primary button action"},
    {&OpenXrControllerActions::secondary_button, "secondary_button", "Secondary Button Click",
     XR_ACTION_TYPE_BOOLEAN_INPUT, "Failed to create secondary button action"},
}};

XrAction raw(const std::shared_ptr<ActionHandle>& a) { return a ? a->action : XR_NULL_HANDLE; }

float read_float(const openxr_layer::OxrSession& s, const std::shared_ptr<ActionHandle>& a) {
  XrActionStateGetInfo info{XR_TYPE_ACTION_STATE_GET_INFO};
  info.action = raw(a);
  XrActionStateFloat state{XR_TYPE_ACTION_STATE_FLOAT};
  if (!a || !s.fns().xrGetActionStateFloat ||
      XR_FAILED(s.fns().xrGetActionStateFloat(s.raw(), &info, &state))) {
    return 0.0f;
  }
  return state.currentState;
}

glm::vec2 read_vector(const openxr_layer::OxrSession& s, const std::shared_ptr<ActionHandle>& a) {
  XrActionStateGetInfo info{XR_TYPE_ACTION_STATE_GET_INFO};
  info.action = raw(a);
  XrActionStateVector2f state{XR_TYPE_ACTION_STATE_VECTOR2F};
  if (!a || !s.fns().xrGetActionStateVector2f ||
      XR_FAILED(s.fns().xrGetActionStateVector2f(s.raw(), &info, &state))) {
    return glm::vec2(0.0f);
  }
  return {state.currentState.x, state.currentState.y};
}

bool read_bool(const openxr_layer::OxrSession& s, const std::shared_ptr<ActionHandle>& a) {
  XrActionStateGetInfo info{XR_TYPE_ACTION_STATE_GET_INFO};
  info.action = raw(a);
  XrActionStateBoolean state{XR_TYPE_ACTION_STATE_BOOLEAN};
  if (!a || !s.fns().xrGetActionStateBoolean ||
      XR_FAILED(s.fns().xrGetActionStateBoolean(s.raw(), &info, &state))) {
    return false;
  }
  return state.currentState == XR_TRUE;
}

// The aim space of one hand, kept alive past its wrapper; none (logged) when it cannot be made.
std::optional<xr_layer::XrSpace> aim_space(World& world, const std::shared_ptr<ActionHandle>& aim,
                                           const char* failure) {
  auto space = openxr_layer::create_action_space(world.resource<openxr_layer::OxrSession>(), aim);
  if (!space) {
    controller_log()->error("{}: {}", failure, openxr_layer::result_description(space.error()));
    return std::nullopt;
  }
  return openxr_layer::keep_space_alive(std::move(*space));
}

}  // namespace

std::vector<OxrSuggestActionBinding> controller_binding_suggestions(
    const OpenXrControllerActions& a) {
  std::vector<OxrSuggestActionBinding> out;
  auto add = [&](const std::shared_ptr<ActionHandle>& action, const char* profile,
                 std::vector<std::string> paths) {
    out.push_back({raw(action), profile, std::move(paths)});
  };
  for (const char* profile : {kTouch, kIndex}) {
    add(a.left_aim_pose, profile, {"/user/hand/left/input/aim/pose"});
    add(a.right_aim_pose, profile, {"/user/hand/right/input/aim/pose"});
    add(a.left_trigger, profile, {"/user/hand/left/input/trigger/value"});
    add(a.right_trigger, profile, {"/user/hand/right/input/trigger/value"});
    add(a.left_squeeze, profile, {"/user/hand/left/input/squeeze/value"});
    add(a.right_squeeze, profile, {"/user/hand/right/input/squeeze/value"});
    add(a.left_thumbstick, profile, {"/user/hand/left/input/thumbstick"});
    add(a.right_thumbstick, profile, {"/user/hand/right/input/thumbstick"});
    if (profile == kTouch) {
      add(a.primary_button, profile,
          {"/user/hand/right/input/a/click", "/user/hand/left/input/x/click"});
      add(a.secondary_button, profile,
          {"/user/hand/right/input/b/click", "/user/hand/left/input/y/click"});
    } else {
      // Only the right controller's buttons on the Index.
      add(a.primary_button, profile, {"/user/hand/right/input/a/click"});
      add(a.secondary_button, profile, {"/user/hand/right/input/b/click"});
    }
  }
  add(a.left_aim_pose, kSimple, {"/user/hand/left/input/aim/pose"});
  add(a.right_aim_pose, kSimple, {"/user/hand/right/input/aim/pose"});
  add(a.primary_button, kSimple,
      {"/user/hand/right/input/select/click", "/user/hand/left/input/select/click"});
  add(a.secondary_button, kSimple,
      {"/user/hand/right/input/menu/click", "/user/hand/left/input/menu/click"});
  return out;
}

void create_controller_actions(World& world) {
  const auto* instance = world.get_resource<openxr_layer::OxrInstance>();
  if (!instance) return;
  auto set =
      openxr_layer::create_action_set(*instance, "orvelxr_controllers", "OrvelXR Controllers", 0);
  if (!set) {
    controller_log()->error("Failed to create OpenXR action set");
    return;
  }
  OpenXrControllerActions actions;
  actions.action_set = *set;
  for (const auto& spec : kActions) {
    auto action = openxr_layer::create_action(*set, spec.name, spec.localized, spec.type);
    if (!action) {
      // Without all ten the renderer goes on without controllers.
      controller_log()->error("{}: {}", spec.failure,
                              openxr_layer::result_description(action.error()));
      return;
    }
    actions.*spec.field = std::move(*action);
  }
  world.insert_resource(std::move(actions));
  controller_log()->info("OpenXR Controller Actions initialized successfully");
}

void suggest_controller_bindings(World& world) {
  const auto* actions = world.get_resource<OpenXrControllerActions>();
  if (!actions) return;
  for (auto& s : controller_binding_suggestions(*actions)) world.write_message(std::move(s));
}

void attach_controller_action_set(World& world) {
  const auto* actions = world.get_resource<OpenXrControllerActions>();
  if (!actions) return;
  world.write_message(openxr_layer::OxrAttachActionSet{actions->action_set});
  controller_log()->info("OpenXR Controller Action Set attached");
}

void sync_controller_actions(World& world) {
  const auto* actions = world.get_resource<OpenXrControllerActions>();
  if (!actions) return;
  world.write_message(openxr_layer::OxrSyncActionSet{actions->action_set});
}

void read_controller_inputs(World& world) {
  const auto* a = world.get_resource<OpenXrControllerActions>();
  const auto* s = world.get_resource<openxr_layer::OxrSession>();
  if (!a || !s) return;
  ControllerInputs in;
  in.left_trigger = read_float(*s, a->left_trigger);
  in.right_trigger = read_float(*s, a->right_trigger);
  in.left_squeeze = read_float(*s, a->left_squeeze);
  in.right_squeeze = read_float(*s, a->right_squeeze);
  in.left_thumbstick = read_vector(*s, a->left_thumbstick);
  in.right_thumbstick = read_vector(*s, a->right_thumbstick);
  in.primary_button = read_bool(*s, a->primary_button);
  in.secondary_button = read_bool(*s, a->secondary_button);
  world.insert_resource(in);
}

void show_located_pointers(World& world) {
  for (auto [e, p, flags, visibility] :
       world.query<const XrControllerPointer, const openxr_layer::OxrSpaceLocationFlags,
                   engine::render::Visibility>()) {
    (void)e;
    (void)p;
    const bool located = (flags.flags & XR_SPACE_LOCATION_POSITION_VALID_BIT) != 0;
    const auto want =
        located ? engine::render::Visibility::Inherited : engine::render::Visibility::Hidden;
    if (visibility != want) visibility = want;
  }
}

void spawn_controller_pointers(World& world) {
  const auto* actions = world.get_resource<OpenXrControllerActions>();
  if (!actions || !world.has_resource<openxr_layer::OxrSession>()) return;
  const auto left = aim_space(world, actions->left_aim_pose, "Failed to create left aim space");
  const auto right = aim_space(world, actions->right_aim_pose, "Failed to create right aim space");
  auto& meshes = world.resource_mut<engine::assets::Assets<engine::mesh::Mesh>>();
  const auto beam_mesh = meshes.add(capped_cylinder(0.0025f, 1.5f, 32));
  const auto sphere = meshes.add(engine::mesh::sphere(0.025f));
  auto& materials = world.resource_mut<engine::assets::Assets<StandardMaterial>>();
  StandardMaterial beam;
  // The glow stands in for an emissive part: the beam is drawn unlit in its light colour.
  beam.base_color = Color::rgba(0.25f, 0.7f, 1.0f, 0.75f);
  beam.alpha_mode = engine::render::AlphaMode::Blend;
  beam.unlit = true;
  const auto beam_material = materials.add(beam);
  StandardMaterial tip;
  tip.base_color = Color::rgba(0.8f, 0.8f, 0.9f, 0.9f);
  const auto tip_material = materials.add(tip);

  for (const auto& [space, hand] :
       {std::pair{left, ControllerHand::Left}, std::pair{right, ControllerHand::Right}}) {
    if (!space) continue;
    const Entity pointer =
        world.spawn(engine::mesh::Mesh3d{sphere},
                    engine::render::MeshMaterial3d<StandardMaterial>{tip_material}, Transform{},
                    engine::transform::GlobalTransform{}, engine::render::Visibility::Hidden,
                    XrControllerPointer{hand});
    xr_layer::insert_xr_space(world, pointer, *space);
    Transform along;
    along.rotation = glm::quat(0.70710677f, 0.70710677f, 0.0f, 0.0f);
    along.translation = {0.0f, 0.0f, -1.5f};
    const Entity ray = world.spawn(engine::mesh::Mesh3d{beam_mesh},
                                   engine::render::MeshMaterial3d<StandardMaterial>{beam_material},
                                   along, engine::transform::GlobalTransform{},
                                   engine::render::Visibility::Inherited, XrLaserBeam{});
    (void)world.set_parent(ray, pointer);
  }
  controller_log()->info("Spawned OpenXR Left and Right Controller pointers with laser beams");
}

}  // namespace xr_stage::stage_plugins::openxr_controller
